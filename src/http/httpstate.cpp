/*
 * Parses HTTP dates, keeps cookies in a fixed table of slots and keeps responses in a second fixed
 * table. A cookie line passes through the parsing and policy checks of jar_set_cookie_ex to a slot
 * from jar_find or jar_free_slot; jar_header_ex later picks, sorts and writes the matching
 * cookies. The cache works alike: cache_lookup reads, and cache_store fills an entry chosen by
 * cache_find or cache_victim. Both tables need their init call first, and the current time comes
 * in from the caller as Unix seconds.
 */
#include "http/httpstate.h"

#include <ctime>

#include "net/psl.h"

namespace httpstate {

// ---------------------------------------------------------------- dates

int month_of(const uint8_t* s, uint64_t n, uint64_t pos) {
    // Twelve three-letter names run together, so month m starts at m * 3 and only those offsets
    // are compared. "Sep" matches at offset 24, where m is 8, and the result is 9.
    static const char names[] = "janfebmaraprmayjunjulaugsepoctnovdec";
    if (pos + 3 > n) return -1;
    for (int m = 0; m < 12; m++) {
        if (low(s[pos]) == names[m * 3] && low(s[pos + 1]) == names[m * 3 + 1] && low(s[pos + 2]) == names[m * 3 + 2])
            return m + 1;
    }
    return -1;
}

int dec2(const uint8_t* s, uint64_t n, uint64_t pos) {
    if (pos + 1 >= n + 0 || pos + 2 > n) return -1;
    uint8_t a = s[pos], b = s[pos + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
}

int dec4(const uint8_t* s, uint64_t n, uint64_t pos) {
    int a = dec2(s, n, pos);
    if (a < 0) return -1;
    int b = dec2(s, n, pos + 2);
    if (b < 0) return -1;
    return a * 100 + b;
}

// Counts days from 1970-01-01 in the Gregorian calendar, negative before it. For 1970-01-01 itself
// y becomes 1969, era 4, yoe 369, doy 306 and doe 135080, so 584388 + 135080 - 719468 gives 0.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
    // The year is counted from March, which puts a leap day at its very end and keeps the month
    // formula below free of leap-year cases.
    if (m <= 2) y -= 1;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

uint64_t now_unix() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec > 0 ? uint64_t(ts.tv_sec) : 0;
}

// Accepts three layouts: "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT" and
// "Sun Nov  6 08:49:37 1994". A comma after the first word selects the first two. The weekday and
// zone text are not checked, and the time is taken as UTC.
bool http_date_parse(const uint8_t* s, uint64_t n, uint64_t& out) {
    out = 0;
    uint64_t p = 0;
    while (p < n && s[p] == ' ') p++;
    uint64_t w = p;
    while (w < n && s[w] != ' ' && s[w] != ',') w++;
    int day, mon, year, hh, mm, ss;
    if (w < n && s[w] == ',') {
        p = w + 1;
        while (p < n && s[p] == ' ') p++;
        day = dec2(s, n, p);
        if (day < 0) return false;
        p += 2;
        if (p >= n || (s[p] != ' ' && s[p] != '-')) return false;
        p++;
        mon = month_of(s, n, p);
        p += 3;
        if (p < n && (s[p] == ' ' || s[p] == '-')) p++;
        // A third character that is not a digit means a two-digit year, which moves the time
        // fields two places to the left: hours sit at p + 3 rather than p + 5.
        if (p + 2 < n && !(s[p + 2] >= '0' && s[p + 2] <= '9')) {
            int y2 = dec2(s, n, p);
            if (y2 < 0) return false;
            // Two-digit years pivot at 70: "94" becomes 1994 and "37" becomes 2037.
            year = y2 >= 70 ? 1900 + y2 : 2000 + y2;
            hh = dec2(s, n, p + 3);
            mm = dec2(s, n, p + 6);
            ss = dec2(s, n, p + 9);
        } else {
            year = dec4(s, n, p);
            hh = dec2(s, n, p + 5);
            mm = dec2(s, n, p + 8);
            ss = dec2(s, n, p + 11);
        }
    } else {
        p = w;
        while (p < n && s[p] == ' ') p++;
        mon = month_of(s, n, p);
        p += 4;
        while (p < n && s[p] == ' ') p++;
        uint64_t t;
        // The day may be one digit padded by a space. Then the time starts two characters after
        // it, otherwise three; the year follows the eight characters of the time and a space, at t
        // + 9.
        if (p + 1 < n && s[p + 1] == ' ') {
            if (p >= n || s[p] < '0' || s[p] > '9') return false;
            day = s[p] - '0';
            t = p + 2;
        } else {
            day = dec2(s, n, p);
            t = p + 3;
        }
        hh = dec2(s, n, t);
        mm = dec2(s, n, t + 3);
        ss = dec2(s, n, t + 6);
        year = dec4(s, n, t + 9);
    }
    // This also catches the -1 that month_of, dec2 and dec4 return, which is why reads above may
    // go unchecked. Second 60 is let through for leap seconds, so 23:59:60 counts as 00:00:00 of
    // the next day.
    if (day < 1 || day > 31 || mon < 1 || year < 1601 || hh < 0 || hh > 23 || mm < 0 || mm > 59 || ss < 0 ||
        ss > 60)
        return false;
    int64_t r = days_from_civil(year, mon, day) * 86400 + hh * 3600 + mm * 60 + ss;
    out = r > 0 ? uint64_t(r) : 0;
    return true;
}

uint64_t http_date(const uint8_t* s, uint64_t n) {
    uint64_t t = 0;
    return http_date_parse(s, n, t) ? t : 0;
}

// ---------------------------------------------------------------- small routines

uint64_t skip_ws(const uint8_t* s, uint64_t n, uint64_t pos) {
    while (pos < n && (s[pos] == ' ' || s[pos] == '\t')) pos++;
    return pos;
}

bool ci_eq(const uint8_t* a, uint64_t an, const uint8_t* b, uint64_t bn) {
    if (an != bn) return false;
    for (uint64_t i = 0; i < an; i++)
        if (low(a[i]) != low(b[i])) return false;
    return true;
}

// Copies all n bytes or none. cap is compared with n alone, so it has to be the room left after
// off. With n at 0 src is not touched and may be null, as with the default charset of cache_store.
bool copy_in(uint8_t* dst, uint64_t off, uint64_t cap, const uint8_t* src, uint64_t n) {
    if (n > cap) return false;
    if (n) mem::mem_copy(dst + off, src, n);
    return true;
}

// Tabs and line ends are dropped because jar_save uses them as separators: "a", a tab and "b" are
// saved as "ab". The tab that closes the field is added here.
void put_field(Buf& out, const uint8_t* s, uint64_t n) {
    for (uint64_t i = 0; i < n; i++)
        if (s[i] != '\t' && s[i] != '\n' && s[i] != '\r') mem::buf_push(out, s[i]);
    mem::buf_push(out, '\t');
}

uint64_t scan_u64(const uint8_t* s, uint64_t n, uint64_t& pos) {
    uint64_t v = 0;
    while (pos < n && s[pos] >= '0' && s[pos] <= '9') {
        // Stops growing at 10^18 so the multiplication cannot overflow, while the remaining digits
        // are still consumed. The 20 digits of 18446744073709551615 give 1844674407370955161: the
        // last one is skipped.
        if (v < 1000000000000000000ull) v = v * 10 + (s[pos] - '0');
        pos++;
    }
    return v;
}

static bool is_ip_literal(const uint8_t* h, uint64_t n) {
    if (n == 0) return false;
    if (h[0] == '[') return true;
    bool digit = false;
    for (uint64_t i = 0; i < n; i++) {
        if (h[i] >= '0' && h[i] <= '9')
            digit = true;
        else if (h[i] != '.')
            return false;
    }
    return digit;
}

// site points into host and is not a copy, so it lives only as long as the caller's text. An empty
// host or an IP literal is its own site.
void site_of(const Psl* p, const uint8_t* host, uint64_t hn, const uint8_t*& site, uint64_t& sn) {
    site = host;
    sn = hn;
    if (hn == 0 || is_ip_literal(host, hn)) return;
    uint64_t r;
    if (p) {
        r = psl::psl_registrable_start(*p, host, hn);
        if (psl::psl_suffix_start(*p, host, hn) == 0) r = 0;  // the host is a suffix itself
    } else {
        // Without a list: the last two labels.
        uint64_t dots = 0;
        // Stays 0 with fewer than two dots, so "localhost" and "example.com" are kept whole. For
        // "a.b.example.com" the second dot from the end is at index 3, which makes r 4 and the
        // site "example.com".
        r = 0;
        for (uint64_t i = hn; i > 0; i--) {
            if (host[i - 1] == '.' && ++dots == 2) {
                r = i;
                break;
            }
        }
    }
    site = host + r;
    sn = hn - r;
}

// ---------------------------------------------------------------- jar

CookieJar& jar_new(CookieJar& j) {
    mem::buf_new(j.slots);
    j.seq = 0;
    j.rejected = 0;
    j.psl = nullptr;
    return j;
}

// Allocates all slots at once, 256 * 5176 = 1325056 bytes, and empties the jar when called again.
// It leaves psl alone, so a list set earlier stays.
bool jar_init(CookieJar& j) {
    uint64_t bytes = JAR_SLOTS * sizeof(CookieSlot);
    mem::buf_reserve(j.slots, bytes);
    if (j.slots.cap < bytes) return false;
    j.slots.len = bytes;
    mem::mem_zero(j.slots.ptr, bytes);
    j.seq = 0;
    j.rejected = 0;
    return true;
}

void jar_free(CookieJar& j) { mem::buf_free(j.slots); }

void jar_clear(CookieJar& j) {
    if (j.slots.ptr) mem::mem_zero(j.slots.ptr, j.slots.len);
    j.seq = 0;
}

void jar_set_psl(CookieJar& j, const Psl* p) { j.psl = p; }

CookieSlot& jar_slot(const CookieJar& j, uint64_t i) { return reinterpret_cast<CookieSlot*>(j.slots.ptr)[i]; }

static uint64_t slot_count(const CookieJar& j) { return j.slots.len / sizeof(CookieSlot); }

uint64_t jar_count(const CookieJar& j) {
    uint64_t c = 0;
    for (uint64_t i = 0; i < slot_count(j); i++) c += (jar_slot(j, i).flags & F_LIVE) ? 1 : 0;
    return c;
}

uint64_t jar_live(const CookieJar& j, uint64_t now) {
    uint64_t c = 0;
    for (uint64_t i = 0; i < slot_count(j); i++) {
        const CookieSlot& s = jar_slot(j, i);
        if ((s.flags & F_LIVE) && ((s.flags & F_SESSION) || s.expires > now)) c++;
    }
    return c;
}

bool domain_matches(const uint8_t* host, uint64_t hn, const uint8_t* dom, uint64_t dn) {
    if (dn == 0) return false;
    if (ci_eq(host, hn, dom, dn)) return true;
    if (hn <= dn || host[hn - dn - 1] != '.') return false;
    // A domain never matches below an IP literal.
    if (is_ip_literal(host, hn)) return false;
    return ci_eq(host + hn - dn, dn, dom, dn);
}

bool path_matches(const uint8_t* rp, uint64_t rn, const uint8_t* cp, uint64_t cn) {
    if (cn == 0) return true;
    if (rn < cn || !mem::mem_eq(rp, cp, cn)) return false;
    // The prefix must end at a segment border: cookie path "/docs" covers "/docs" and "/docs/a"
    // but not "/docsx". rp[cn] is in range because rn is greater than cn by then.
    if (rn == cn || cp[cn - 1] == '/' || rp[cn] == '/') return true;
    return false;
}

int64_t jar_find(const CookieJar& j, const uint8_t* name, uint64_t nn, const uint8_t* dom, uint64_t dn,
                 const uint8_t* path, uint64_t pn) {
    for (uint64_t i = 0; i < slot_count(j); i++) {
        const CookieSlot& s = jar_slot(j, i);
        // A slot freed by clearing its flags keeps its old text, so it has to be skipped before
        // anything is compared.
        if (!(s.flags & F_LIVE)) continue;
        if (ci_eq(s.name, s.name_len, name, nn) && ci_eq(s.domain, s.domain_len, dom, dn) &&
            ci_eq(s.path, s.path_len, path, pn))
            return int64_t(i);
    }
    return -1;
}

// Returns the first free slot, or else the live one with the lowest seq, which the caller then
// overwrites. With no slots it still returns 0, so callers check slot_count first.
uint64_t jar_free_slot(const CookieJar& j) {
    uint64_t best = 0, best_seq = ~uint64_t(0);
    for (uint64_t i = 0; i < slot_count(j); i++) {
        const CookieSlot& s = jar_slot(j, i);
        if (!(s.flags & F_LIVE)) return i;
        if (s.seq < best_seq) {
            best_seq = s.seq;
            best = i;
        }
    }
    return best;
}

static void fill_slot(CookieSlot& s, const uint8_t* name, uint64_t nn, const uint8_t* val, uint64_t vn,
                      const uint8_t* dom, uint64_t dn, const uint8_t* path, uint64_t pn, uint64_t expires,
                      uint64_t flags, uint64_t seq) {
    // Wiping first leaves no tail of a longer old value behind. The arguments must therefore not
    // point into this slot, and their lengths must already be within the caps, since they are
    // stored even where copy_in refuses.
    mem::mem_zero(&s, sizeof(CookieSlot));
    s.flags = flags;
    s.expires = expires;
    s.name_len = nn;
    s.value_len = vn;
    s.domain_len = dn;
    s.path_len = pn;
    s.seq = seq;
    copy_in(s.name, 0, NAME_CAP, name, nn);
    copy_in(s.value, 0, VALUE_CAP, val, vn);
    copy_in(s.domain, 0, DOMAIN_CAP, dom, dn);
    copy_in(s.path, 0, PATH_CAP, path, pn);
}

// Stores a cookie with the flags as given and without the policy checks of jar_set_cookie_ex.
// Replacing a cookie here gives it a new seq, so it becomes the youngest in the jar.
bool jar_put_raw(CookieJar& j, const uint8_t* name, uint64_t nn, const uint8_t* val, uint64_t vn,
                 const uint8_t* dom, uint64_t dn, const uint8_t* path, uint64_t pn, uint64_t expires, uint64_t flags) {
    if (slot_count(j) == 0) return false;
    if (nn == 0 || nn > NAME_CAP || vn > VALUE_CAP || dn == 0 || dn > DOMAIN_CAP || pn > PATH_CAP) return false;
    int64_t f = jar_find(j, name, nn, dom, dn, path, pn);
    uint64_t i = f >= 0 ? uint64_t(f) : jar_free_slot(j);
    fill_slot(jar_slot(j, i), name, nn, val, vn, dom, dn, path, pn, expires, flags | F_LIVE, ++j.seq);
    return true;
}

bool jar_forget(CookieJar& j, const uint8_t* name, uint64_t nn, const uint8_t* dom, uint64_t dn,
                const uint8_t* path, uint64_t pn) {
    int64_t f = jar_find(j, name, nn, dom, dn, path, pn);
    if (f < 0) return false;
    mem::mem_zero(&jar_slot(j, uint64_t(f)), sizeof(CookieSlot));
    return true;
}

static bool starts_ci(const uint8_t* s, uint64_t n, const char* lit) {
    uint64_t i = 0;
    for (; lit[i]; i++)
        if (i >= n || low(s[i]) != low(uint8_t(lit[i]))) return false;
    return true;
}

// Parses one Set-Cookie line and applies the rules for storing it. True means the line was
// accepted, which includes a line that deletes a cookie; false means no slot changed.
bool jar_set_cookie_ex(CookieJar& j, const uint8_t* t, uint64_t n, const uint8_t* host, uint64_t hn,
                       const uint8_t* path, uint64_t pn, uint64_t now, uint8_t from_script, uint8_t secure_origin) {
    if (slot_count(j) == 0) return false;
    uint64_t semi = 0;
    while (semi < n && t[semi] != ';') semi++;
    uint64_t eq = 0;
    while (eq < semi && t[eq] != '=') eq++;
    if (eq >= semi) return false;
    uint64_t ns = skip_ws(t, eq, 0), ne = eq;
    while (ne > ns && t[ne - 1] == ' ') ne--;
    if (ne == ns) return false;
    uint64_t vs = skip_ws(t, semi, eq + 1), ve = semi;
    while (ve > vs && (t[ve - 1] == ' ' || t[ve - 1] == '\t')) ve--;
    // A control byte in name or value makes the whole line void (RFC 6265bis 5.6).
    for (uint64_t i = ns; i < ve; i++)
        if ((t[i] < 0x20 && t[i] != '\t') || t[i] == 0x7F) return false;

    uint64_t flags = F_LIVE | F_HOST_ONLY | F_SESSION, expires = 0;
    const uint8_t* dom = host;
    uint64_t dn = hn;
    // Default path: up to the last '/' before any '?'.
    uint64_t q = 0;
    while (q < pn && path[q] != '?') q++;
    uint64_t last = q;
    while (last > 0 && path[last - 1] != '/') last--;
    const uint8_t* cpath = reinterpret_cast<const uint8_t*>("/");
    uint64_t cpn = 1;
    // last counts up to and including the final slash. For "/docs/x?y=/z" it is 6, giving "/docs";
    // for "/docs" it is 1 and the path stays "/".
    if (last > 0 && last - 1 >= 2) {
        cpath = path;
        cpn = last - 1;
    }
    // A valid Max-Age wins over Expires in either order: an earlier Expires is overwritten and a
    // later one is ignored.
    bool max_age_seen = false;
    uint64_t p = semi;
    while (p < n) {
        p++;  // past ';'
        uint64_t se = p;
        while (se < n && t[se] != ';') se++;
        uint64_t as = skip_ws(t, se, p), ae = as;
        while (ae < se && t[ae] != '=') ae++;
        bool has_eq = ae < se;
        const uint8_t* an = t + as;
        uint64_t anl = ae - as;
        uint64_t vs2 = has_eq ? skip_ws(t, se, ae + 1) : se, ve2 = se;
        while (ve2 > vs2 && t[ve2 - 1] == ' ') ve2--;
        const uint8_t* av = t + vs2;
        uint64_t avl = ve2 - vs2;
        auto is = [&](const char* lit) {
            uint64_t l = 0;
            while (lit[l]) l++;
            return ci_eq(an, anl, reinterpret_cast<const uint8_t*>(lit), l);
        };
        if (is("max-age") && has_eq) {
            uint64_t k = 0;
            bool neg = false;
            if (k < avl && av[k] == '-') {
                neg = true;
                k++;
            }
            uint64_t v = 0;
            bool ok = k < avl, sat = false;
            for (; k < avl; k++) {
                if (av[k] < '0' || av[k] > '9') {
                    ok = false;
                    break;
                }
                // The builtins store the wrapped number on overflow, so sat has to stay set for
                // the rest of the loop and v is replaced afterwards.
                if (__builtin_mul_overflow(v, 10, &v) || __builtin_add_overflow(v, uint64_t(av[k] - '0'), &v)) sat = true;
            }
            if (ok) {
                if (sat) v = ~uint64_t(0);
                flags &= ~F_SESSION;
                max_age_seen = true;
                if (neg || v == 0) {
                    expires = 0;
                } else {
                    // Saturate: a huge Max-Age lasts as long as time can be counted.
                    uint64_t e;
                    expires = __builtin_add_overflow(now, v, &e) ? ~uint64_t(0) : e;
                }
            }
        } else if (is("expires") && has_eq) {
            // A date that does not parse leaves the attribute ignored (RFC 6265 §5.2.1).
            uint64_t when = 0;
            if (!max_age_seen && http_date_parse(av, avl, when)) {
                expires = when;
                flags &= ~F_SESSION;
            }
        } else if (is("domain") && has_eq) {
            const uint8_t* d = av;
            uint64_t dl = avl;
            if (dl && d[0] == '.') {
                d++;
                dl--;
            }
            if (dl) {
                // Only the host or a parent of it may be named. From "a.example.com",
                // Domain=example.com is taken and Domain=b.example.com voids the whole line.
                if (!domain_matches(host, hn, d, dl)) return false;
                // No Domain attribute on an IP literal: it may only be the host itself.
                if (is_ip_literal(host, hn) && !ci_eq(host, hn, d, dl)) return false;
                if (j.psl && !is_ip_literal(host, hn) && psl::psl_suffix_start(*j.psl, d, dl) == 0) {
                    // A public suffix as Domain: allowed only as the host itself, then host-only.
                    if (!ci_eq(host, hn, d, dl)) return false;
                } else {
                    dom = d;
                    dn = dl;
                    flags &= ~F_HOST_ONLY;
                }
            }
        } else if (is("path") && has_eq) {
            if (avl && av[0] == '/') {
                cpath = av;
                cpn = avl;
            }
        } else if (is("secure")) {
            flags |= F_SECURE;
        } else if (is("httponly")) {
            flags |= F_HTTP_ONLY;
        } else if (is("samesite") && has_eq) {
            // Lax and unknown values set no bit, and jar_header_ex treats a cookie with neither
            // bit as Lax.
            if (ci_eq(av, avl, reinterpret_cast<const uint8_t*>("strict"), 6)) flags |= F_STRICT;
            if (ci_eq(av, avl, reinterpret_cast<const uint8_t*>("none"), 4)) flags |= F_NONE;
        }
        p = se;
    }
    if (from_script && (flags & F_HTTP_ONLY)) return false;
    if ((flags & F_NONE) && !(flags & F_SECURE)) return false;
    // Secure cookies only from secure origins (RFC 6265bis 5.7 step 14).
    if ((flags & F_SECURE) && !secure_origin) return false;
    const uint8_t* nm = t + ns;
    uint64_t nml = ne - ns;
    if (starts_ci(nm, nml, "__secure-") && !((flags & F_SECURE) && secure_origin)) return false;
    // The prefix promises a cookie bound to one host: no Domain that widens it, and a path of
    // exactly "/", whether given or by default.
    if (starts_ci(nm, nml, "__host-") &&
        !((flags & F_SECURE) && secure_origin && (flags & F_HOST_ONLY) && cpn == 1 && cpath[0] == '/'))
        return false;
    int64_t f = jar_find(j, nm, nml, dom, dn, cpath, cpn);
    if (from_script && f >= 0 && (jar_slot(j, uint64_t(f)).flags & F_HTTP_ONLY)) return false;
    // A non-secure origin may not overwrite a Secure cookie of the same name whose domain and path
    // overlap the new one (RFC 6265bis 5.7 step 15).
    if (!secure_origin) {
        for (uint64_t i = 0; i < slot_count(j); i++) {
            const CookieSlot& s = jar_slot(j, i);
            if (!(s.flags & F_LIVE) || !(s.flags & F_SECURE) || !ci_eq(s.name, s.name_len, nm, nml)) continue;
            // Domains overlap when either contains the other, but paths are tested one way. With a
            // Secure cookie at "/login", a new one at "/login/en" is refused, while one at "/" is
            // not refused here.
            if ((domain_matches(s.domain, s.domain_len, dom, dn) || domain_matches(dom, dn, s.domain, s.domain_len)) &&
                path_matches(cpath, cpn, s.path, s.path_len))
                return false;
        }
    }
    // A cookie that is already expired is a request to delete, so it succeeds even when nothing
    // was there to remove. Max-Age of 0 or less arrives here with expires at 0.
    if (!(flags & F_SESSION) && expires <= now) {
        if (f >= 0) jar_slot(j, uint64_t(f)).flags = 0;
        return true;
    }
    if (nml > NAME_CAP || ve - vs > VALUE_CAP || dn > DOMAIN_CAP || cpn > PATH_CAP) {
        j.rejected++;
        return false;
    }
    uint64_t i = f >= 0 ? uint64_t(f) : jar_free_slot(j);
    // A replacement keeps its old seq, and with it its place in the header and in the eviction
    // order. If the slot has 5 and the jar 9, the slot stays at 5 and the jar goes to 10.
    uint64_t seq = f >= 0 ? jar_slot(j, i).seq : ++j.seq;
    if (f >= 0) ++j.seq;
    fill_slot(jar_slot(j, i), nm, nml, t + vs, ve - vs, dom, dn, cpath, cpn, expires, flags, seq);
    return true;
}

bool jar_set_cookie(CookieJar& j, const uint8_t* text, uint64_t n, const uint8_t* host, uint64_t hn,
                    const uint8_t* path, uint64_t pn, uint64_t now) {
    return jar_set_cookie_ex(j, text, n, host, hn, path, pn, now, 0, 0);
}

// Appends the matching cookies to out in the form "a=1; b=2" and returns how many there are, at
// most SELECT_MAX. Expired cookies are freed on the way, which is why the jar is not const.
uint64_t jar_header_ex(CookieJar& j, const uint8_t* host, uint64_t hn, const uint8_t* path, uint64_t pn,
                       uint8_t secure, uint64_t now, Buf& out, uint8_t include_http_only, uint8_t same_site) {
    // Slot indexes, kept sorted by longer path first and then by lower seq. 16 bits are enough for
    // 256 slots.
    uint16_t sel[SELECT_MAX];
    uint64_t count = 0;
    uint64_t q = 0;
    while (q < pn && path[q] != '?') q++;
    for (uint64_t i = 0; i < slot_count(j); i++) {
        CookieSlot& s = jar_slot(j, i);
        if (!(s.flags & F_LIVE)) continue;
        if (!(s.flags & F_SESSION) && s.expires <= now) {
            s.flags = 0;
            continue;
        }
        if ((s.flags & F_SECURE) && !secure) continue;
        if ((s.flags & F_HTTP_ONLY) && !include_http_only) continue;
        if (same_site == SITE_CROSS && !(s.flags & F_NONE)) continue;
        if (same_site == SITE_CROSS_NAV && (s.flags & F_STRICT)) continue;
        if (s.flags & F_HOST_ONLY) {
            if (!ci_eq(host, hn, s.domain, s.domain_len)) continue;
        } else if (!domain_matches(host, hn, s.domain, s.domain_len)) {
            continue;
        }
        if (!path_matches(path, q, s.path, s.path_len)) continue;
        if (count == SELECT_MAX) {
            // Full: a longer path, or an older cookie of the same length, displaces the last one.
            const CookieSlot& w = jar_slot(j, sel[count - 1]);
            if (s.path_len < w.path_len || (s.path_len == w.path_len && s.seq > w.seq)) continue;
            count--;
        }
        uint64_t k = count;
        // Insertion from the back. With "/" seq 1 in place, then "/a" seq 3, then "/a" seq 2, the
        // order ends as seq 2, 3, 1.
        while (k > 0) {
            const CookieSlot& o = jar_slot(j, sel[k - 1]);
            if (o.path_len > s.path_len || (o.path_len == s.path_len && o.seq < s.seq)) break;
            sel[k] = sel[k - 1];
            k--;
        }
        sel[k] = uint16_t(i);
        count++;
    }
    for (uint64_t k = 0; k < count; k++) {
        const CookieSlot& s = jar_slot(j, sel[k]);
        if (k) mem::buf_append(out, "; ", 2);
        mem::buf_append(out, s.name, s.name_len);
        mem::buf_push(out, '=');
        mem::buf_append(out, s.value, s.value_len);
    }
    return count;
}

uint64_t jar_header(CookieJar& j, const uint8_t* host, uint64_t hn, const uint8_t* path, uint64_t pn,
                    uint8_t secure, uint64_t now, Buf& out) {
    return jar_header_ex(j, host, hn, path, pn, secure, now, out, 1, 1);
}

// Writes one line per lasting cookie: name, value, domain, path, expires and flags, separated by
// tabs. Session and expired cookies are left out, and seq is not written.
uint64_t jar_save(const CookieJar& j, uint64_t now, Buf& out) {
    uint64_t lines = 0;
    for (uint64_t i = 0; i < slot_count(j); i++) {
        const CookieSlot& s = jar_slot(j, i);
        if (!(s.flags & F_LIVE) || (s.flags & F_SESSION) || s.expires <= now) continue;
        put_field(out, s.name, s.name_len);
        put_field(out, s.value, s.value_len);
        put_field(out, s.domain, s.domain_len);
        put_field(out, s.path, s.path_len);
        mem::buf_push_dec(out, s.expires);
        mem::buf_push(out, '\t');
        mem::buf_push_dec(out, s.flags);
        mem::buf_push(out, '\n');
        lines++;
    }
    return lines;
}

// Reads lines in the format of jar_save, skipping those that are short, nameless, expired or over
// a cap. Cookies get new seq values in the order of the lines.
uint64_t jar_load(CookieJar& j, const uint8_t* t, uint64_t n, uint64_t now) {
    uint64_t stored = 0, p = 0;
    while (p < n && slot_count(j)) {
        uint64_t e = p;
        while (e < n && t[e] != '\n') e++;
        uint64_t fs[7], fe[7], nf = 0, a = p;
        for (uint64_t k = p; k <= e && nf < 7; k++) {
            if (k == e || t[k] == '\t') {
                fs[nf] = a;
                fe[nf] = k;
                nf++;
                a = k + 1;
            }
        }
        if (nf >= 6 && fe[0] > fs[0]) {
            uint64_t q1 = fs[4], q2 = fs[5];
            uint64_t exp = scan_u64(t, fe[4], q1), fl = scan_u64(t, fe[5], q2);
            uint64_t nn = fe[0] - fs[0], vn = fe[1] - fs[1], dn = fe[2] - fs[2], pn = fe[3] - fs[3];
            if (exp > now && nn <= NAME_CAP && vn <= VALUE_CAP && dn <= DOMAIN_CAP && pn <= PATH_CAP) {
                uint64_t i = jar_free_slot(j);
                fill_slot(jar_slot(j, i), t + fs[0], nn, t + fs[1], vn, t + fs[2], dn, t + fs[3], pn, exp,
                          fl | F_LIVE, ++j.seq);
                stored++;
            }
        }
        p = e + 1;
    }
    return stored;
}

// ---------------------------------------------------------------- cache

HttpCache& cache_new(HttpCache& c) {
    mem::buf_new(c.entries);
    c.clock = c.fresh_hits = c.misses = c.stores = c.revalidations = c.evictions = 0;
    return c;
}

int cache_init(HttpCache& c) {
    uint64_t bytes = CACHE_ENTRIES * sizeof(CacheEntry);
    if (c.entries.ptr == nullptr) {  // fresh zero pages, touched only as entries are written
        c.entries.ptr = static_cast<uint8_t*>(mem::heap_alloc(bytes));
        if (c.entries.ptr == nullptr) return 0;
        c.entries.cap = c.entries.len = bytes;
        return 1;
    }
    mem::buf_reserve(c.entries, bytes);
    if (c.entries.cap < bytes) return 0;
    c.entries.len = bytes;
    mem::mem_zero(c.entries.ptr, bytes);
    return 1;
}

CacheEntry& cache_slot(const HttpCache& c, uint64_t i) { return reinterpret_cast<CacheEntry*>(c.entries.ptr)[i]; }

static uint64_t entry_count(const HttpCache& c) { return c.entries.len / sizeof(CacheEntry); }

void cache_clear(HttpCache& c) {
    for (uint64_t i = 0; i < entry_count(c); i++) {
        CacheEntry& e = cache_slot(c, i);
        if (e.body) mem::heap_free(e.body, e.body_cap);
        mem::mem_zero(&e, sizeof(CacheEntry));
    }
}

void cache_free(HttpCache& c) {
    if (c.entries.ptr) cache_clear(c);
    mem::buf_free(c.entries);
}

uint64_t cache_count(const HttpCache& c) {
    uint64_t n = 0;
    for (uint64_t i = 0; i < entry_count(c); i++) n += cache_slot(c, i).used ? 1 : 0;
    return n;
}

int64_t cache_find(const HttpCache& c, const uint8_t* addr, uint64_t n) {
    for (uint64_t i = 0; i < entry_count(c); i++) {
        const CacheEntry& e = cache_slot(c, i);
        if (e.used && e.addr_len == n && mem::mem_eq(e.addr, addr, n)) return int64_t(i);
    }
    return -1;
}

// Returns the index of a stale entry too, with fresh at 0, so the caller can still use its etag to
// revalidate. Only an absent address counts as a miss.
int64_t cache_lookup(HttpCache& c, const uint8_t* addr, uint64_t n, uint64_t now, uint8_t& fresh) {
    fresh = 0;
    int64_t i = cache_find(c, addr, n);
    if (i < 0) {
        c.misses++;
        return -1;
    }
    CacheEntry& e = cache_slot(c, uint64_t(i));
    e.stamp = ++c.clock;
    // Freshness -1 means stale from the start. Stored at 1000 with freshness 60, an entry is fresh
    // at 1059 and stale at 1060.
    if (e.freshness != -1 && now < e.stored + uint64_t(e.freshness)) {
        fresh = 1;
        c.fresh_hits++;
    }
    return i;
}

// Picks an unused entry, or else the one least recently looked up or stored. The eviction is
// counted here at once, so call it only when the entry will be filled.
uint64_t cache_victim(HttpCache& c) {
    uint64_t best = 0, stamp = ~uint64_t(0);
    for (uint64_t i = 0; i < entry_count(c); i++) {
        const CacheEntry& e = cache_slot(c, i);
        if (!e.used) return i;
        if (e.stamp < stamp) {
            stamp = e.stamp;
            best = i;
        }
    }
    c.evictions++;
    return best;
}

int cache_store(HttpCache& c, const uint8_t* addr, uint64_t an, uint64_t status, const uint8_t* body, uint64_t bn,
                const uint8_t* etag, uint64_t en, const uint8_t* media, uint64_t mn, const uint8_t* lastmod,
                uint64_t ln, int64_t freshness, uint64_t now, const uint8_t* charset, uint64_t cn) {
    if (entry_count(c) == 0) return 0;
    if (an > CACHE_ADDR_CAP || en > CACHE_ETAG_CAP || mn > CACHE_MEDIA_CAP || ln > CACHE_LASTMOD_CAP ||
        cn > CACHE_CHARSET_CAP)
        return 0;
    int64_t f = cache_find(c, addr, an);
    uint64_t i = f >= 0 ? uint64_t(f) : cache_victim(c);
    CacheEntry& e = cache_slot(c, i);
    // The old body is freed and the entry wiped before the new data is copied, so the arguments
    // must not point into the entry being replaced. If the allocation below fails, the entry stays
    // free and the old answer is gone.
    if (e.body) mem::heap_free(e.body, e.body_cap);
    mem::mem_zero(&e, sizeof(CacheEntry));
    if (bn) {
        e.body = static_cast<uint8_t*>(mem::heap_alloc(bn));
        if (!e.body) return 0;
        mem::mem_copy(e.body, body, bn);
    }
    e.used = 1;
    e.status = status;
    e.stored = now;
    e.freshness = freshness;
    e.body_len = e.body_cap = bn;
    e.addr_len = an;
    e.etag_len = en;
    e.media_len = mn;
    e.lastmod_len = ln;
    e.charset_len = cn;
    e.stamp = ++c.clock;
    copy_in(e.addr, 0, CACHE_ADDR_CAP, addr, an);
    copy_in(e.etag, 0, CACHE_ETAG_CAP, etag, en);
    copy_in(e.media, 0, CACHE_MEDIA_CAP, media, mn);
    copy_in(e.lastmod, 0, CACHE_LASTMOD_CAP, lastmod, ln);
    copy_in(e.charset, 0, CACHE_CHARSET_CAP, charset, cn);
    c.stores++;
    return 1;
}

// Renews a stored answer: body and validators stay, and its age starts again from now. i must be
// the index of a used entry.
void cache_touch_304(HttpCache& c, uint64_t i, int64_t freshness, uint64_t now) {
    CacheEntry& e = cache_slot(c, i);
    e.stored = now;
    e.freshness = freshness;
    c.revalidations++;
}

}  // namespace httpstate

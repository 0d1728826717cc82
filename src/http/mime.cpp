/*
 * Parses Content-Type and Content-Disposition values and turns a suggested file name into one for
 * a download. media_parse and dispo_parse both cut the leading token themselves, then walk the
 * parameters with next_param, resuming one byte past the ';' it stopped on. Results land in
 * fixed-size arrays with explicit lengths and no terminating zero. safe_name joins the name
 * helpers: it cleans and shortens the name, falls back on the media type when nothing is left, and
 * reports risky extensions.
 */
#include "http/mime.h"

#include "foundation/mem.h"

namespace mime {

static const uint8_t* U(const char* s) { return reinterpret_cast<const uint8_t*>(s); }
static uint64_t L(const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}

// The lengths must agree before a byte is read. Only A to Z are folded, so bytes from 0x80 up have
// to match exactly.
bool ci_eq_ascii(const uint8_t* a, uint64_t an, const uint8_t* b, uint64_t bn) {
    if (an != bn) return false;
    for (uint64_t i = 0; i < an; i++)
        if (low8(a[i]) != low8(b[i])) return false;
    return true;
}

MediaType& media_new(MediaType& m) {
    mem::mem_zero(&m, sizeof m);
    return m;
}

Disposition& dispo_new(Disposition& d) {
    mem::mem_zero(&d, sizeof d);
    return d;
}

// One parameter from p: name span, value span (unescaped into val when quoted). Answers the
// position of the next ';' or the end; has_eq says whether a value exists.
struct Param {
    // Offsets into the header text with trailing blanks already cut; ns equals ne for an empty
    // name.
    uint64_t ns, ne;
    bool has_eq;
    bool quoted;
    // A longer value is cut at 512 bytes without an error.
    uint8_t val[512];
    uint64_t vn;
};

static uint64_t next_param(const uint8_t* t, uint64_t n, uint64_t p, Param& out) {
    out.has_eq = false;
    out.quoted = false;
    out.vn = 0;
    while (p < n && is_ws(t[p])) p++;
    out.ns = p;
    while (p < n && t[p] != '=' && t[p] != ';') p++;
    out.ne = p;
    while (out.ne > out.ns && is_ws(t[out.ne - 1])) out.ne--;
    // No '=' came before the ';' or the end: has_eq stays false, by which callers pass over the
    // parameter.
    if (p >= n || t[p] == ';') return p;
    out.has_eq = true;
    p++;
    while (p < n && is_ws(t[p])) p++;
    if (p < n && t[p] == '"') {
        out.quoted = true;
        p++;
        // A ';' between quotes belongs to the value, so the closing quote is looked for before the
        // next ';'.
        while (p < n && t[p] != '"') {
            // A backslash makes the next byte literal, so an escaped quote does not end the value.
            // As the very last byte it is kept itself.
            if (t[p] == '\\' && p + 1 < n) p++;
            if (out.vn < sizeof out.val) out.val[out.vn++] = t[p];
            p++;
        }
        while (p < n && t[p] != ';') p++;
        // Text between the closing quote and the next ';' has been dropped.
        return p;
    }
    uint64_t s = p;
    while (p < n && t[p] != ';') p++;
    uint64_t e = p;
    while (e > s && is_ws(t[e - 1])) e--;
    for (uint64_t k = s; k < e && out.vn < sizeof out.val; k++) out.val[out.vn++] = t[k];
    return p;
}

bool media_parse(const uint8_t* t, uint64_t n, MediaType& m) {
    m.essence_len = 0;
    m.charset_len = 0;
    m.valid = 0;
    uint64_t p = 0;
    while (p < n && is_ws(t[p])) p++;
    uint64_t e = p;
    while (e < n && t[e] != ';') e++;
    uint64_t ee = e;
    while (ee > p && is_ws(t[ee - 1])) ee--;
    bool slash = false;
    uint64_t k = 0;
    // Copying stops at ESSENCE_CAP, so the slash must stand within the first 128 bytes or the type
    // is refused.
    for (uint64_t i = p; i < ee && k < ESSENCE_CAP; i++) {
        if (t[i] < 0x20 || t[i] == 0x7F) return false;
        if (t[i] == '/') slash = true;
        m.essence[k++] = low8(t[i]);
    }
    if (!slash) return false;
    // Length and valid are set only after all checks, so a refused type reads as empty.
    m.essence_len = k;
    m.valid = 1;
    p = e;
    Param pr;
    while (p < n) {
        // p stands on a ';', or on the end after the last one. Starting at p + 1 makes each round
        // move forward, which ends the loop.
        p = next_param(t, n, p + 1, pr);
        if (pr.has_eq && ci_eq_ascii(t + pr.ns, pr.ne - pr.ns, U("charset"), 7)) {
            // When charset is given more than once, the last one replaces the others.
            uint64_t cl = pr.vn < CHARSET_CAP ? pr.vn : CHARSET_CAP;
            for (uint64_t i = 0; i < cl; i++) m.charset[i] = low8(pr.val[i]);
            m.charset_len = cl;
        }
    }
    return true;
}

bool media_is(const MediaType& m, const char* t) { return ci_eq_ascii(m.essence, m.essence_len, U(t), L(t)); }

uint32_t media_kind(const MediaType& m) {
    if (!m.valid) return KIND_OTHER;
    if (media_is(m, "text/html") || media_is(m, "application/xhtml+xml")) return KIND_HTML;
    if (media_is(m, "text/plain")) return KIND_TEXT;
    // More than six bytes are needed, so a bare "image/" without a subtype is not an image.
    if (m.essence_len > 6 && ci_eq_ascii(m.essence, 6, U("image/"), 6)) return KIND_IMAGE;
    if (media_is(m, "application/pdf") || media_is(m, "application/x-pdf")) return KIND_PDF;
    return KIND_OTHER;
}

int hexval(uint8_t b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return -1;
}

uint64_t pct_decode(const uint8_t* s, uint64_t n, uint8_t* dst, uint64_t cap) {
    uint64_t o = 0, i = 0;
    while (i < n && o < cap) {
        // An escape counts only when both digits are present: "%41" becomes 'A', while "%4" at the
        // end or "%zz" is copied as it stands.
        if (s[i] == '%' && i + 2 < n && hexval(s[i + 1]) >= 0 && hexval(s[i + 2]) >= 0) {
            dst[o++] = uint8_t(hexval(s[i + 1]) * 16 + hexval(s[i + 2]));
            i += 3;
        } else {
            dst[o++] = s[i++];
        }
    }
    return o;
}

bool dispo_parse(const uint8_t* t, uint64_t n, Disposition& d) {
    d.kind = 0;
    d.name_len = 0;
    d.extended = 0;
    d.parsed = 1;
    uint64_t p = 0;
    while (p < n && is_ws(t[p])) p++;
    uint64_t e = p;
    while (e < n && t[e] != ';') e++;
    uint64_t te = e;
    while (te > p && is_ws(t[te - 1])) te--;
    // Any token other than inline counts as an attachment; an empty one leaves kind at 0.
    if (te > p) d.kind = ci_eq_ascii(t + p, te - p, U("inline"), 6) ? 1 : 2;
    static Param plain, ext;  // single thread; keeps 1 KiB off the stack of deep callers
    Param pr;
    bool have_plain = false, have_ext = false;
    p = e;
    while (p < n) {
        p = next_param(t, n, p + 1, pr);
        // An empty value is skipped, so it cannot displace a name given by an earlier parameter.
        if (!pr.has_eq || pr.vn == 0) continue;
        if (ci_eq_ascii(t + pr.ns, pr.ne - pr.ns, U("filename"), 8)) {
            plain = pr;
            have_plain = true;
        } else if (ci_eq_ascii(t + pr.ns, pr.ne - pr.ns, U("filename*"), 9)) {
            ext = pr;
            have_ext = true;
        }
    }
    // filename* wins over filename in whichever order they come. Its value must read
    // charset'language'text with one of the two charsets below; otherwise control falls through to
    // the plain name.
    if (have_ext) {
        uint64_t q1 = 0;
        while (q1 < ext.vn && ext.val[q1] != '\'') q1++;
        // Without a first quote q1 equals ext.vn, so q2 starts beyond it and the test below fails.
        uint64_t q2 = q1 + 1;
        while (q2 < ext.vn && ext.val[q2] != '\'') q2++;
        bool utf8 = ci_eq_ascii(ext.val, q1, U("utf-8"), 5), latin = ci_eq_ascii(ext.val, q1, U("iso-8859-1"), 10);
        if (q2 < ext.vn && (utf8 || latin)) {
            uint8_t dec[NAME_CAP];
            uint64_t dn = pct_decode(ext.val + q2 + 1, ext.vn - q2 - 1, dec, NAME_CAP);
            if (utf8) {
                mem::mem_copy(d.name, dec, dn);
                d.name_len = dn;
            } else {
                uint64_t o = 0;
                // A Latin-1 byte from 0x80 up takes two bytes in UTF-8, so the bound leaves room
                // for a pair. 0xE9 becomes 0xC0 + 3 = 0xC3 and 0x80 + 0x29 = 0xA9.
                for (uint64_t i = 0; i < dn && o < NAME_CAP - 1; i++) {
                    if (dec[i] < 0x80) {
                        d.name[o++] = dec[i];
                    } else {
                        d.name[o++] = uint8_t(0xC0 + (dec[i] >> 6));
                        d.name[o++] = uint8_t(0x80 + (dec[i] & 0x3F));
                    }
                }
                d.name_len = o;
            }
            d.extended = 1;
            return true;
        }
    }
    if (have_plain) {
        uint64_t cl = plain.vn < NAME_CAP ? plain.vn : NAME_CAP;
        mem::mem_copy(d.name, plain.val, cl);
        d.name_len = cl;
    }
    return true;
}

// Slashes are not listed here because safe_name has already cut the name after the last one.
bool is_bad_char(uint8_t b) {
    if (b < 0x20 || b == 0x7F) return true;
    switch (b) {
    case ':': case '*': case '?': case '"': case '<': case '>': case '|': case ';':
        return true;
    default:
        return false;
    }
}

// Lower-cases what follows the last dot: "a.tar.GZ" gives "gz" and 2. The answer is 0 without a
// dot, with nothing after it, or when the extension is too long for EXT_MAX or cap.
uint64_t ext_of(const uint8_t* name, uint64_t n, uint8_t* buf, uint64_t cap) {
    uint64_t dot = n;
    for (uint64_t i = n; i > 0; i--)
        if (name[i - 1] == '.') {
            dot = i - 1;
            break;
        }
    if (dot == n) return 0;
    uint64_t l = n - dot - 1;
    if (l == 0 || l > EXT_MAX || l > cap) return 0;
    for (uint64_t i = 0; i < l; i++) buf[i] = low8(name[dot + 1 + i]);
    return l;
}

bool name_risky(const uint8_t* name, uint64_t n) {
    static const char list[] =
        "exe|com|bat|cmd|scr|pif|msi|msp|cpl|dll|ps1|psm1|vbs|vbe|js|jse|wsf|wsh|hta|jar|apk|deb|rpm|sh|bash|zsh|reg|"
        "lnk|url|scf|desktop|";
    uint8_t e[16];
    uint64_t el = ext_of(name, n, e, sizeof e);
    if (el == 0) return false;
    uint64_t s = 0;
    for (uint64_t i = 0; list[i]; i++) {
        // Entries are compared only on reaching their '|', so the last one needs its closing '|'
        // too.
        if (list[i] == '|') {
            if (i - s == el && mem::mem_eq(list + s, e, el)) return true;
            s = i + 1;
        }
    }
    return false;
}

uint64_t ext_for_media(const MediaType& m, uint8_t* buf, uint64_t cap) {
    static const char* const table[][2] = {
        {"application/pdf", "pdf"}, {"application/zip", "zip"}, {"application/gzip", "gz"},
        {"application/json", "json"}, {"application/xml", "xml"}, {"text/plain", "txt"},
        {"text/html", "html"},       {"text/css", "css"},        {"image/png", "png"},
        {"image/jpeg", "jpg"},       {"image/gif", "gif"},       {"image/svg+xml", "svg"},
        {"application/octet-stream", "bin"}};
    for (const auto& row : table) {
        if (media_is(m, row[0])) {
            uint64_t l = L(row[1]);
            if (l > cap) return 0;
            mem::mem_copy(buf, row[1], l);
            return l;
        }
    }
    return 0;
}

bool reserved_dos(const uint8_t* name, uint64_t n) {
    uint64_t stem = 0;
    while (stem < n && name[stem] != '.') stem++;
    // Only the part before the first dot counts, so "con.txt" is reserved just like "con".
    if (stem == 3) {
        static const char* const r3[] = {"con", "prn", "aux", "nul"};
        for (const char* r : r3)
            if (ci_eq_ascii(name, 3, U(r), 3)) return true;
    }
    if (stem == 4 && (ci_eq_ascii(name, 3, U("com"), 3) || ci_eq_ascii(name, 3, U("lpt"), 3)) && name[3] >= '1' &&
        name[3] <= '9')
        return true;
    return false;
}

uint64_t safe_name(const uint8_t* name, uint64_t n, const MediaType& m, uint8_t* out, uint64_t cap, uint32_t& risky) {
    risky = 0;
    if (cap == 0) return 0;
    uint64_t s = 0;
    // Keeps what follows the last slash of either kind; a name that ends in one becomes empty.
    for (uint64_t i = 0; i < n; i++)
        if (name[i] == '/' || name[i] == '\\') s = i + 1;
    uint8_t w[NAME_CAP];
    uint64_t wn = 0;
    for (uint64_t i = s; i < n && wn < NAME_CAP; i++) w[wn++] = is_bad_char(name[i]) ? '_' : name[i];
    // Dots and spaces are trimmed at both ends, which turns ".." into an empty name.
    uint64_t a = 0, b = wn;
    while (a < b && (w[a] == '.' || w[a] == ' ')) a++;
    while (b > a && (w[b - 1] == '.' || w[b - 1] == ' ')) b--;
    const uint8_t* wk = w + a;
    uint64_t wl = b - a;
    uint64_t o = 0;
    // Every write to out goes through put, which stops at cap, so o cannot pass it.
    auto put = [&](const uint8_t* p, uint64_t k) {
        for (uint64_t i = 0; i < k && o < cap; i++) out[o++] = p[i];
    };
    if (wl == 0) {
        uint8_t e[16];
        uint64_t el = ext_for_media(m, e, sizeof e);
        if (8 <= cap) put(U("download"), 8);
        else put(U("download"), cap);
        if (el && 9 + el <= cap) {
            put(U("."), 1);
            put(e, el);
        }
        return o;
    }
    uint8_t ext[16];
    uint64_t el = ext_of(wk, wl, ext, sizeof ext);
    uint64_t keep = wl;
    bool cut = false;
    if (wl > NAME_KEEP) {
        // The shortened name has NAME_KEEP bytes in all: with "pdf" the stem keeps 200 - 1 - 3 =
        // 196, then come the dot and the extension.
        keep = el ? NAME_KEEP - 1 - el : NAME_KEEP;
        // The stem then shrinks until the first byte cut off is no UTF-8 continuation byte, so no
        // character is split.
        cut = true;
        while (keep > 1 && cont_byte(wk[keep])) keep--;
    }
    if (reserved_dos(wk, wl) && cap >= 2) put(U("_"), 1);
    put(wk, keep);
    if (cut && el && o + 1 + el <= cap) {
        put(U("."), 1);
        put(ext, el);
    }
    // The finished name is judged, not the one received. The suffix makes "download" the last
    // extension where cap has room for it.
    if (name_risky(out, o)) {
        risky = 1;
        put(U(".download"), 9);
    }
    if (o == 0) put(U("_"), 1);
    return o;
}

}  // namespace mime

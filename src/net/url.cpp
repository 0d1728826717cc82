/*
 * Parses absolute and relative web addresses into Url records, normalises them and writes them
 * back as text. parse_rel cleans the input, splits off scheme, userinfo, host and port, and hands
 * the rest to merge_path, which combines it with a base path and removes dot segments. Hosts of
 * special schemes pass through IDNA and IP address canonicalisation, so different spellings of one
 * host compare equal. Record fields are bounded arrays with explicit lengths, and an input that
 * does not fit is refused, not cut short. url_aufloesen_hit builds on all this to resolve a page's
 * link and put its fragment back.
 */
#include "net/url.h"
#include "net/idna.h"


namespace url {

namespace {

// Setting bit 0x20 folds upper case onto lower case. The neighbours stay outside: '@' becomes
// 0x60, just below 'a', and '[' becomes 0x7B, just above 'z'.
bool is_alpha(uint8_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

const char HEX[] = "0123456789ABCDEF";

int scheme_special(const Url& u);

// The query's escapes: controls, blank, '"', '#', '<', '>', beyond ASCII, and "'" in a special
// address (the WHATWG query and special-query encode sets).
bool query_escape(uint8_t c, bool special) {
    return c <= 0x20 || c >= 0x7F || c == '"' || c == '#' || c == '<' || c == '>' || (special && c == '\'');
}

// Appends reference bytes to the path, escaping what a request line must not carry raw: the path
// escapes up to the first "?", the query's after it.
int push_ref(Url& u, const uint8_t* p, uint64_t n) {
    bool query = false;
    const bool special = scheme_special(u) != 0;
    for (uint64_t i = 0; i < n; i++) {
        uint8_t c = p[i];
        if (c == '?') query = true;
        // The flag is set before this test, so the first "?" itself is copied raw, as are later
        // ones.
        if (query ? c == '?' || !query_escape(c, special) : !needs_escape(c)) {
            if (!push(u.path, u.path_len, PATH_CAP, c)) return 0;
            continue;
        }
        // One input byte becomes three: 0xE9 is written as "%E9". Running out of room midway
        // returns 0 with the partial escape left in the path.
        if (!push(u.path, u.path_len, PATH_CAP, '%') || !push(u.path, u.path_len, PATH_CAP, uint8_t(HEX[c >> 4])) ||
            !push(u.path, u.path_len, PATH_CAP, uint8_t(HEX[c & 15])))
            return 0;
    }
    return 1;
}

uint16_t default_port_of(const uint8_t* s, uint64_t n) { return scheme_default_port(s, n); }

int scheme_special(const Url& u) { return scheme_is_special(u.scheme, u.scheme_len); }

bool is_hex(uint8_t c) { return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
// Valid only for bytes that passed is_hex; others would give a meaningless number.
uint32_t hex_of(uint8_t c) { return is_digit(c) ? uint32_t(c - '0') : uint32_t((c | 0x20) - 'a' + 10); }

// The userinfo percent-encode set of the WHATWG URL Standard.
bool userinfo_escape(uint8_t c) {
    return c <= 0x20 || c >= 0x7F || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' ||
           c == '{' || c == '}' || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' ||
           c == '\\' || c == ']' || c == '^' || c == '|';
}

int push_userinfo(uint8_t* area, uint64_t& len, const uint8_t* p, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) {
        const uint8_t c = p[i];
        // '%' is not in the escape set, so "%40" passes through unchanged and does not turn into
        // "%2540".
        if (!userinfo_escape(c)) {
            if (!push(area, len, USER_CAP, c)) return 0;
        } else if (!push(area, len, USER_CAP, '%') || !push(area, len, USER_CAP, uint8_t(HEX[c >> 4])) ||
                   !push(area, len, USER_CAP, uint8_t(HEX[c & 15]))) {
            return 0;
        }
    }
    return 1;
}

// Bytes a domain may not hold (the forbidden domain code points).
bool forbidden_in_domain(uint8_t c) {
    return c <= 0x20 || c == 0x7F || c == '#' || c == '%' || c == '/' || c == ':' || c == '<' || c == '>' ||
           c == '?' || c == '@' || c == '[' || c == '\\' || c == ']' || c == '^' || c == '|';
}

// The host of a special scheme: an IPv6 literal in its canonical form, else the percent-decoded,
// lower-cased domain, checked, and read as an IPv4 address when it ends in a number.
int special_host(const uint8_t* p, uint64_t n, Url& out) {
    out.host_len = 0;
    if (n > 0 && p[0] == '[') {
        if (n < 2 || p[n - 1] != ']') return 0;
        // Eight groups of four digits and seven colons make 39 bytes at most.
        uint8_t canon[48];
        uint64_t cn = 0;
        if (!ip6_canon(p + 1, n - 2, canon, &cn)) return 0;
        out.host[0] = '[';
        mem::mem_copy(out.host + 1, canon, cn);
        out.host[cn + 1] = ']';
        out.host_len = cn + 2;
        return 1;
    }
    // The caller has checked n against HOST_CAP and each input byte yields at most one output
    // byte, so dom cannot overflow.
    uint8_t dom[HOST_CAP];
    uint64_t dn = 0;
    for (uint64_t i = 0; i < n; i++) {
        uint8_t c = p[i];
        // Decoding comes before the check, so an escaped delimiter such as "%2F" is refused like a
        // plain "/". A '%' that starts no valid escape is itself forbidden.
        if (c == '%' && i + 2 < n && is_hex(p[i + 1]) && is_hex(p[i + 2])) {
            c = uint8_t(hex_of(p[i + 1]) * 16 + hex_of(p[i + 2]));
            i += 2;
        }
        if (forbidden_in_domain(c)) return 0;
        dom[dn++] = ascii_lower(c);
    }
    if (dn == 0) return 0;
    bool wide = false;
    for (uint64_t i = 0; i < dn; i++)
        if (dom[i] >= 0x80) wide = true;
    if (wide) {
        // A name beyond ASCII goes to its ASCII form ("xn--" labels); one that has none fails.
        Buf a;
        mem::buf_init(a);
        const int ok = idna::to_ascii(dom, dn, a);
        // The converted name passes the same checks as a plain one, so a delimiter produced by the
        // conversion does not get into the host.
        bool fits = ok == 1 && a.len > 0 && a.len <= HOST_CAP;
        for (uint64_t i = 0; fits && i < a.len; i++)
            if (forbidden_in_domain(a.ptr[i]) || a.ptr[i] >= 0x80) fits = false;
        if (fits) {
            mem::mem_copy(dom, a.ptr, a.len);
            dn = a.len;
        }
        mem::buf_free(a);
        if (!fits) return 0;
    }
    uint8_t four[16];
    uint64_t fn = 0;
    const int v4 = ip4_canon(dom, dn, four, &fn);
    if (v4 < 0) return 0;
    if (v4 > 0) {
        mem::mem_copy(out.host, four, fn);
        out.host_len = fn;
        return 1;
    }
    mem::mem_copy(out.host, dom, dn);
    out.host_len = dn;
    return 1;
}

}  // namespace

// The bound check for all appends into a record's arrays: a full area returns 0 and stays
// unchanged.
int push(uint8_t* area, uint64_t& len, uint64_t cap, uint8_t c) {
    if (len >= cap) return 0;
    area[len++] = c;
    return 1;
}

// On overflow the bytes that fitted remain in the area, so callers have to treat 0 as failure of
// the whole record.
int push_span(uint8_t* area, uint64_t& len, uint64_t cap, const uint8_t* p, uint64_t n) {
    for (uint64_t i = 0; i < n; i++)
        if (!push(area, len, cap, p[i])) return 0;
    return 1;
}

Url& url_new(Url& u) {
    mem::mem_zero(&u, sizeof u);
    return u;
}

// Resets lengths and flags only; old bytes stay in the arrays, so nothing may read beyond a
// length.
void url_clear(Url& u) {
    u.scheme_len = 0;
    u.host_len = 0;
    u.path_len = 0;
    u.port = 0;
    u.valid = 0;
    u.user_len = 0;
    u.pass_len = 0;
}

int ci_equal(const uint8_t* a, uint64_t an, const uint8_t* b, uint64_t bn) {
    if (an != bn) return 0;
    for (uint64_t i = 0; i < an; i++)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return 0;
    return 1;
}

// 0 stands for a scheme without a known default port, which scheme_is_special also relies on.
uint16_t scheme_default_port(const uint8_t* s, uint64_t n) {
    const uint8_t* h = reinterpret_cast<const uint8_t*>("http");
    const uint8_t* hs = reinterpret_cast<const uint8_t*>("https");
    const uint8_t* w = reinterpret_cast<const uint8_t*>("ws");
    const uint8_t* ws = reinterpret_cast<const uint8_t*>("wss");
    const uint8_t* f = reinterpret_cast<const uint8_t*>("ftp");
    if (ci_equal(s, n, h, 4) || ci_equal(s, n, w, 2)) return PORT_HTTP;
    if (ci_equal(s, n, hs, 5) || ci_equal(s, n, ws, 3)) return PORT_HTTPS;
    if (ci_equal(s, n, f, 3)) return 21;
    return 0;
}

// "file" has to be named separately because it is special but has no default port.
int scheme_is_special(const uint8_t* s, uint64_t n) {
    return scheme_default_port(s, n) != 0 || ci_equal(s, n, reinterpret_cast<const uint8_t*>("file"), 4) ? 1 : 0;
}

// Reads an IPv6 address without its brackets into eight groups and writes the shortest lower-case
// form. For "::1" the group is read at index 1, then swapped to index 7, and the seven zero groups
// are written as "::". out needs room for 39 bytes.
int ip6_canon(const uint8_t* p, uint64_t n, uint8_t* out, uint64_t* out_n) {
    uint16_t grp[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    uint64_t idx = 0, i = 0;
    int64_t compress = -1;
    if (n > 0 && p[0] == ':') {
        if (n < 2 || p[1] != ':') return 0;
        i = 2;
        // A leading "::" counts as one zero group already, and compress remembers where the groups
        // after the gap begin.
        idx = 1;
        compress = 1;
    }
    while (i < n) {
        // Guards grp: text that is left over after eight groups is an error.
        if (idx == 8) return 0;
        if (p[i] == ':') {
            // Only one "::" is allowed, as two would be ambiguous.
            if (compress >= 0) return 0;
            i++;
            idx++;
            compress = int64_t(idx);
            continue;
        }
        uint32_t value = 0, len = 0;
        while (len < 4 && i < n && is_hex(p[i])) {
            value = value * 16 + hex_of(p[i]);
            i++;
            len++;
        }
        if (i < n && p[i] == '.') {
            // An IPv4 tail in the last two groups.
            if (len == 0 || idx > 6) return 0;
            // The digits just read as hexadecimal are the first IPv4 octet, so the position goes
            // back to read them again as decimal.
            i -= len;
            uint32_t seen = 0;
            while (i < n) {
                if (seen > 0) {
                    if (p[i] == '.' && seen < 4) i++;
                    else return 0;
                }
                if (i >= n || !is_digit(p[i])) return 0;
                int32_t v4 = -1;
                while (i < n && is_digit(p[i])) {
                    // A digit after a leading 0 is refused, so "01" is no octet.
                    if (v4 == 0) return 0;
                    v4 = v4 < 0 ? int32_t(p[i] - '0') : v4 * 10 + int32_t(p[i] - '0');
                    if (v4 > 255) return 0;
                    i++;
                }
                // Two octets share a group: 1 and then 2 give 0x0102. The index advances after the
                // second and fourth octet.
                grp[idx] = uint16_t(grp[idx] * 0x100 + uint32_t(v4));
                seen++;
                if (seen == 2 || seen == 4) idx++;
            }
            if (seen != 4) return 0;
            break;
        }
        if (i < n && p[i] == ':') {
            i++;
            // The text may not end in a single ':'.
            if (i >= n) return 0;
        } else if (i < n) {
            return 0;
        }
        grp[idx++] = uint16_t(value);
    }
    // Moves the groups read after the gap to the end, last one first, and leaves zeros in their
    // place. In "1::2:3" compress is 2 and idx 4, so two swaps put 3 at index 7 and 2 at index 6.
    if (compress >= 0) {
        uint64_t swaps = idx - uint64_t(compress);
        idx = 7;
        while (idx != 0 && swaps > 0) {
            const uint16_t t = grp[idx];
            grp[idx] = grp[uint64_t(compress) + swaps - 1];
            grp[uint64_t(compress) + swaps - 1] = t;
            idx--;
            swaps--;
        }
    } else if (idx != 8) {
        return 0;
    }
    // The longest run of zero groups (two at least), the first one on a tie, becomes "::".
    int64_t best = -1, best_len = 1;
    for (uint64_t k = 0; k < 8;) {
        if (grp[k] != 0) {
            k++;
            continue;
        }
        uint64_t e = k;
        while (e < 8 && grp[e] == 0) e++;
        // The strict comparison keeps the first of equally long runs, and the starting length 1
        // leaves a lone zero group as "0".
        if (int64_t(e - k) > best_len) {
            best = int64_t(k);
            best_len = int64_t(e - k);
        }
        k = e;
    }
    static constexpr char LOW[] = "0123456789abcdef";
    uint64_t w = 0;
    bool ignore0 = false;
    for (uint64_t k = 0; k < 8; k++) {
        if (ignore0 && grp[k] == 0) continue;
        ignore0 = false;
        if (best == int64_t(k)) {
            // Normally the preceding group has already written one colon; at the very start there
            // is none, so both are written here.
            if (k == 0) out[w++] = ':';
            out[w++] = ':';
            ignore0 = true;
            continue;
        }
        bool lead = true;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const uint32_t d = (grp[k] >> shift) & 15;
            // Leading zeros are skipped, but the last digit is written even when it is 0.
            if (lead && d == 0 && shift > 0) continue;
            lead = false;
            out[w++] = uint8_t(LOW[d]);
        }
        if (k != 7) out[w++] = ':';
    }
    *out_n = w;
    return 1;
}

int ip4_canon(const uint8_t* p, uint64_t n, uint8_t* out, uint64_t* out_n) {
    // The fields between dots; a last empty field (a trailing dot) is dropped.
    uint64_t starts[5], ends[5], fields = 0, s = 0;
    for (uint64_t i = 0; i <= n; i++) {
        if (i < n && p[i] != '.') continue;
        if (fields == 5) return -1;
        starts[fields] = s;
        ends[fields] = i;
        fields++;
        s = i + 1;
    }
    // Only one trailing dot is forgiven: "1.2.3.4." has four fields, while "1.2.3.4.." still has
    // an empty one.
    if (fields > 1 && starts[fields - 1] == ends[fields - 1]) fields--;
    // Ends in a number: the last field all digits, or "0x" and hexadecimal digits.
    {
        const uint8_t* q = p + starts[fields - 1];
        const uint64_t qn = ends[fields - 1] - starts[fields - 1];
        bool digits = qn > 0;
        for (uint64_t i = 0; i < qn; i++)
            if (!is_digit(q[i])) digits = false;
        bool hex = qn >= 2 && q[0] == '0' && (q[1] | 0x20) == 'x';
        for (uint64_t i = 2; hex && i < qn; i++)
            if (!is_hex(q[i])) hex = false;
        if (!digits && !hex) return 0;
    }
    if (fields > 4) return -1;
    uint64_t nums[4];
    for (uint64_t k = 0; k < fields; k++) {
        const uint8_t* q = p + starts[k];
        uint64_t qn = ends[k] - starts[k];
        if (qn == 0) return -1;
        uint32_t radix = 10;
        // "0x" with nothing after it leaves no digits and reads as 0; a plain "0" stays decimal.
        if (qn >= 2 && q[0] == '0' && (q[1] | 0x20) == 'x') {
            radix = 16;
            q += 2;
            qn -= 2;
        } else if (qn >= 2 && q[0] == '0') {
            radix = 8;
            q += 1;
            qn -= 1;
        }
        uint64_t v = 0;
        for (uint64_t i = 0; i < qn; i++) {
            uint32_t d;
            if (radix == 16 && is_hex(q[i])) d = hex_of(q[i]);
            else if (is_digit(q[i]) && uint32_t(q[i] - '0') < radix) d = uint32_t(q[i] - '0');
            else return -1;
            v = v * radix + d;
            // Checked after each digit, so v stays within 32 bits and the next multiplication
            // cannot overflow.
            if (v > 0xFFFFFFFFull) return -1;
        }
        nums[k] = v;
    }
    for (uint64_t k = 0; k + 1 < fields; k++)
        if (nums[k] > 255) return -1;
    // The last field fills all the bytes that the others leave open. With two fields it may go up
    // to 2^24 - 1, so "127.1" is 127 << 24 plus 1; with four fields the limit is 255.
    const uint64_t last_cap = uint64_t(1) << (8 * (5 - fields));
    if (nums[fields - 1] >= last_cap) return -1;
    uint64_t addr = nums[fields - 1];
    for (uint64_t k = 0; k + 1 < fields; k++) addr += nums[k] << (8 * (3 - k));
    uint64_t w = 0;
    for (int k = 3; k >= 0; k--) {
        const uint32_t b = uint32_t(addr >> (8 * k)) & 255;
        if (b >= 100) out[w++] = uint8_t('0' + b / 100);
        if (b >= 10) out[w++] = uint8_t('0' + b / 10 % 10);
        out[w++] = uint8_t('0' + b % 10);
        if (k > 0) out[w++] = '.';
    }
    *out_n = w;
    return 1;
}

// Sets path and query from the text between start and the first '#'. A null base means that the
// text brought its own authority. valid is set only once everything has fitted, so a failed call
// leaves it 0.
int merge_path(const Url* base, const uint8_t* text, uint64_t n, uint64_t start, Url& out) {
    uint64_t end = start;
    while (end < n && text[end] != '#') end++;
    const uint8_t* ref = text + start;
    uint64_t rn = end - start;
    out.path_len = 0;
    if (base == nullptr) {
        if (rn == 0) {
            out.path[0] = '/';
            out.path_len = 1;
        } else if (!push_ref(out, ref, rn)) {
            return 0;
        }
        out.valid = 1;
        remove_dot_segments(out);
        return 1;
    }
    // An empty reference, or one that is only a fragment, names the base itself and keeps its
    // query.
    if (rn == 0) {
        if (!push_span(out.path, out.path_len, PATH_CAP, base->path, base->path_len)) return 0;
        out.valid = 1;
        return 1;
    }
    // A reference that is only a query replaces the base's query and keeps its whole path.
    if (ref[0] == '?') {
        uint64_t q = 0;
        while (q < base->path_len && base->path[q] != '?') q++;
        if (!push_span(out.path, out.path_len, PATH_CAP, base->path, q) || !push_ref(out, ref, rn)) return 0;
        out.valid = 1;
        return 1;
    }
    if (ref[0] != '/') {
        uint64_t q = 0;
        while (q < base->path_len && base->path[q] != '?') q++;
        // Keeps the base up to and including the last "/" of its path. Slashes in the query are
        // not looked at: base "/a/b?q=/z" with "c" gives "/a/c".
        uint64_t keep = 0;
        for (uint64_t i = 0; i < q; i++)
            if (base->path[i] == '/') keep = i + 1;
        if (!push_span(out.path, out.path_len, PATH_CAP, base->path, keep)) return 0;
    }
    // A reference starting with "/" skips the step above, so nothing of the base path remains.
    if (!push_ref(out, ref, rn)) return 0;
    out.valid = 1;
    remove_dot_segments(out);
    return 1;
}

namespace {

// A segment that is "." (1) or ".." (2), each dot written plain or as "%2e"; 0 for any other.
uint32_t dot_count(const uint8_t* p, uint64_t n) {
    // An empty segment also gives 0, so doubled slashes stay in the path.
    uint32_t dots = 0;
    for (uint64_t i = 0; i < n;) {
        if (p[i] == '.') {
            i++;
        } else if (i + 2 < n && p[i] == '%' && p[i + 1] == '2' && (p[i + 2] | 0x20) == 'e') {
            i += 3;
        } else {
            return 0;
        }
        if (++dots > 2) return 0;
    }
    return dots;
}

}  // namespace

// Works in place: r reads, w writes, and w never passes r. starts remembers where kept segments
// begin, so ".." can cut back to the last one. In "/a/b/../c" the starts are 0 and 2; ".." sets w
// back to 2 and "/c" overwrites "/b", giving "/a/c".
void remove_dot_segments(Url& u) {
    uint8_t* p = u.path;
    uint64_t n = u.path_len;
    uint64_t part = 0;
    while (part < n && p[part] != '?' && p[part] != '#') part++;
    uint64_t starts[DOT_STARTS];
    uint64_t depth = 0;
    uint64_t r = 0, w = 0;
    while (r < part && p[r] != '/') p[w++] = p[r++];
    while (r < part) {
        uint64_t e = r + 1;
        while (e < part && p[e] != '/') e++;
        uint64_t len = e - r;
        bool last = e >= part;
        const uint32_t dots = dot_count(p + r + 1, len - 1);
        if (dots == 1) {
            // A dot segment at the end still names a directory, so its slash remains: "/a/."
            // becomes "/a/".
            if (last) p[w++] = '/';
        } else if (dots == 2) {
            // At the root there is nothing to remove, so "/../a" becomes "/a".
            if (depth > 0) w = starts[--depth];
            if (last) p[w++] = '/';
        } else {
            if (depth < DOT_STARTS) starts[depth++] = w;
            for (uint64_t i = r; i < e; i++) p[w++] = p[i];
        }
        r = e;
    }
    // The query moves down unchanged; dots in it are not segments.
    for (uint64_t i = part; i < n; i++) p[w++] = p[i];
    u.path_len = w;
}

// Parses an address, absolute or relative to base. out is cleared first, so on failure it holds at
// most partial fields with valid at 0.
static int parse_rel(const Url* base, const uint8_t* text, uint64_t n, Url& out) {
    Url base_copy;
    // base and out may be the same record, and clearing out would then wipe the base, so the base
    // is copied beforehand.
    if (base == &out) {
        mem::mem_copy(&base_copy, base, sizeof base_copy);
        base = &base_copy;
    }
    url_clear(out);
    uint64_t s = 0, e = n;
    while (s < e && text[s] <= 0x20) s++;
    while (e > s && text[e - 1] <= 0x20) e--;
    uint8_t work[WORK_CAP];
    uint64_t wn = 0;
    for (uint64_t i = s; i < e; i++) {
        uint8_t c = text[i];
        // Tabs and line breaks are dropped wherever they occur, even inside the scheme or host,
        // before anything is interpreted.
        if (c == '\t' || c == '\n' || c == '\r') continue;
        if (wn >= WORK_CAP) return 0;
        work[wn++] = c;
    }
    uint64_t colon = 0;
    bool has_scheme = wn > 0 && is_alpha(work[0]);
    if (has_scheme) {
        uint64_t i = 1;
        while (i < wn && work[i] != ':') {
            uint8_t c = work[i];
            if (!(is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.')) break;
            i++;
        }
        // The run of scheme characters must end at a ':'. "a/b:c" stops at '/', so it is read as a
        // relative path.
        has_scheme = i < wn && work[i] == ':';
        colon = i;
    }
    uint64_t auth;
    if (has_scheme) {
        if (colon > SCHEME_CAP) return 0;
        for (uint64_t i = 0; i < colon; i++) out.scheme[i] = ascii_lower(work[i]);
        out.scheme_len = colon;
    } else {
        // A relative address needs a base that was itself parsed successfully.
        if (base == nullptr || !base->valid) return 0;
        mem::mem_copy(out.scheme, base->scheme, base->scheme_len);
        out.scheme_len = base->scheme_len;
    }
    const bool special = scheme_is_special(out.scheme, out.scheme_len) != 0;
    // A special scheme reads a backslash as a slash, up to the query.
    if (special)
        for (uint64_t i = has_scheme ? colon + 1 : 0; i < wn && work[i] != '?' && work[i] != '#'; i++)
            if (work[i] == '\\') work[i] = '/';
    if (has_scheme) {
        // An authority is required after a scheme, so forms such as "mailto:x" fail here;
        // url_aufloesen_hit has its own path for them.
        if (wn < colon + 3 || work[colon + 1] != '/' || work[colon + 2] != '/') return 0;
        auth = colon + 3;
    } else {
        // "//host/x" takes only the scheme from the base; other relative forms inherit host, port
        // and userinfo too.
        if (wn >= 2 && work[0] == '/' && work[1] == '/') {
            auth = 2;
        } else {
            mem::mem_copy(out.host, base->host, base->host_len);
            out.host_len = base->host_len;
            out.port = base->port;
            mem::mem_copy(out.user, base->user, base->user_len);
            out.user_len = base->user_len;
            mem::mem_copy(out.pass, base->pass, base->pass_len);
            out.pass_len = base->pass_len;
            return merge_path(base, work, wn, 0, out);
        }
    }
    uint64_t aend = auth;
    while (aend < wn && work[aend] != '/' && work[aend] != '?' && work[aend] != '#') aend++;
    // The host starts after the last '@' in the authority: in "a@b@c" the host is "c" and the user
    // "a@b", stored as "a%40b".
    uint64_t hs = auth;
    for (uint64_t i = auth; i < aend; i++)
        if (work[i] == '@') hs = i + 1;
    if (hs > auth) {
        // The userinfo: the user name up to the first ":", the password after it; an "@" inside
        // either is kept escaped.
        uint64_t ue = hs - 1, uc = auth;
        while (uc < ue && work[uc] != ':') uc++;
        if (!push_userinfo(out.user, out.user_len, work + auth, uc - auth)) return 0;
        if (uc < ue && !push_userinfo(out.pass, out.pass_len, work + uc + 1, ue - uc - 1)) return 0;
    }
    uint64_t he, ps = aend;
    // An IPv6 literal contains colons, so its end is the ']' and only a ':' right after that
    // introduces a port.
    if (hs < aend && work[hs] == '[') {
        uint64_t rb = hs;
        while (rb < aend && work[rb] != ']') rb++;
        if (rb >= aend) return 0;
        he = rb + 1;
        if (he < aend) {
            if (work[he] != ':') return 0;
            ps = he + 1;
        }
    } else {
        he = hs;
        while (he < aend && work[he] != ':') he++;
        if (he < aend) ps = he + 1;
    }
    uint32_t port = 0;
    // "host:" with no digits counts as having no port and gets the scheme's default.
    bool has_port = ps < aend;
    for (uint64_t i = ps; i < aend; i++) {
        if (!is_digit(work[i])) return 0;
        port = port * 10 + uint32_t(work[i] - '0');
        // Tested after each digit, so a long run of digits is refused before port can overflow.
        if (port > 65535) return 0;
    }
    uint64_t hn = he - hs;
    const bool file = ci_equal(out.scheme, out.scheme_len, reinterpret_cast<const uint8_t*>("file"), 4) != 0;
    // Must precede special_host, whose local buffer has exactly this size.
    if (hn > HOST_CAP) return 0;
    if (hn == 0) {
        // Only a file address may go without a host, and then without userinfo or port.
        if (!file || hs > auth || has_port) return 0;
    } else if (special) {
        if (!special_host(work + hs, hn, out)) return 0;
    } else {
        if (work[hs] == '[') {
            uint8_t canon[48];
            uint64_t cn = 0;
            if (hn < 2 || !ip6_canon(work + hs + 1, hn - 2, canon, &cn)) return 0;
            out.host[0] = '[';
            mem::mem_copy(out.host + 1, canon, cn);
            out.host[cn + 1] = ']';
            out.host_len = cn + 2;
        } else {
            // An opaque host: kept as written, controls and bytes beyond ASCII percent-encoded,
            // blanks and the delimiters refused.
            for (uint64_t i = 0; i < hn; i++) {
                const uint8_t c = work[hs + i];
                if (c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '#' || c == '/' || c == ':' ||
                    c == '<' || c == '>' || c == '?' || c == '@' || c == '[' || c == '\\' || c == ']' || c == '^' ||
                    c == '|')
                    return 0;
                if (c < 0x20 || c >= 0x7F) {
                    if (!push(out.host, out.host_len, HOST_CAP, '%') ||
                        !push(out.host, out.host_len, HOST_CAP, uint8_t(HEX[c >> 4])) ||
                        !push(out.host, out.host_len, HOST_CAP, uint8_t(HEX[c & 15])))
                        return 0;
                } else if (!push(out.host, out.host_len, HOST_CAP, c)) {
                    return 0;
                }
            }
        }
    }
    // The default is filled in here, so comparing ports later works whether or not the address
    // spelled it out.
    out.port = has_port ? uint16_t(port) : default_port_of(out.scheme, out.scheme_len);
    // The address has its own authority, so no part of the base path is used even if a base was
    // given.
    return merge_path(nullptr, work, wn, aend, out);
}

// An address is accepted only when its written form fits the parser's own input cap, so what
// url_write gives back always parses again.
static uint64_t written_len(const Url& u) {
    uint64_t n = u.scheme_len + 3 + u.host_len + (u.path_len ? u.path_len : 1);
    if (u.port != default_port_of(u.scheme, u.scheme_len)) {
        // Covers the ':' and the first digit, and the loop adds one for each further digit: 8080
        // comes to five bytes.
        n += 2;
        for (uint32_t p = u.port; p >= 10; p /= 10) n++;
    }
    return n;
}

int url_parse_rel(const Url* base, const uint8_t* text, uint64_t n, Url& out) {
    if (!parse_rel(base, text, n, out)) return 0;
    if (written_len(out) > WORK_CAP) {
        // The record is already marked valid at this point, so it has to be cleared before
        // reporting failure.
        url_clear(out);
        return 0;
    }
    return 1;
}

int url_parse(const uint8_t* text, uint64_t n, Url& out) { return url_parse_rel(nullptr, text, n, out); }

// Leaves out userinfo and a default port. An empty path is written as "/", which written_len
// counts as one byte.
void url_write(const Url& u, Buf& b) {
    mem::buf_append(b, u.scheme, u.scheme_len);
    mem::buf_append(b, "://", 3);
    mem::buf_append(b, u.host, u.host_len);
    if (u.port != default_port_of(u.scheme, u.scheme_len)) {
        mem::buf_push(b, ':');
        mem::buf_push_dec(b, u.port);
    }
    if (u.path_len == 0)
        mem::buf_push(b, '/');
    else
        mem::buf_append(b, u.path, u.path_len);
}

void url_write_full(const Url& u, Buf& b) {
    if (u.user_len == 0 && u.pass_len == 0) {
        url_write(u, b);
        return;
    }
    mem::buf_append(b, u.scheme, u.scheme_len);
    mem::buf_append(b, "://", 3);
    mem::buf_append(b, u.user, u.user_len);
    if (u.pass_len > 0) {
        mem::buf_push(b, ':');
        mem::buf_append(b, u.pass, u.pass_len);
    }
    mem::buf_push(b, '@');
    const uint64_t at = b.len;
    url_write(u, b);
    // url_write wrote the scheme and "://" again: take them out.
    const uint64_t dup = u.scheme_len + 3;
    // Source and target overlap. The target lies lower, so a front-to-back copy reads each byte
    // before it is overwritten.
    mem::mem_copy_forward(b.ptr + at, b.ptr + at + dup, b.len - at - dup);
    b.len -= dup;
}

// Parsing keeps the brackets in the host, so they mark an IPv6 literal; the bare accessors strip
// them, for uses that need only the address.
int url_host_is_ip6(const Url& u) {
    return u.host_len >= 2 && u.host[0] == '[' && u.host[u.host_len - 1] == ']' ? 1 : 0;
}
const uint8_t* url_host_bare_ptr(const Url& u) { return url_host_is_ip6(u) ? u.host + 1 : u.host; }
uint64_t url_host_bare_len(const Url& u) { return url_host_is_ip6(u) ? u.host_len - 2 : u.host_len; }
int url_is_http(const Url& u) { return ci_equal(u.scheme, u.scheme_len, reinterpret_cast<const uint8_t*>("http"), 4); }
int url_is_https(const Url& u) {
    return ci_equal(u.scheme, u.scheme_len, reinterpret_cast<const uint8_t*>("https"), 5);
}
uint16_t url_default_port(const Url& u) { return default_port_of(u.scheme, u.scheme_len); }

// Compares scheme, host and port; path and userinfo play no part. An omitted port equals a written
// default one because parsing fills it in.
int url_origin_same(const Url& a, const Url& b) {
    return ci_equal(a.scheme, a.scheme_len, b.scheme, b.scheme_len) && ci_equal(a.host, a.host_len, b.host, b.host_len) &&
                   a.port == b.port
               ? 1
               : 0;
}

// Accepts only four decimal fields of up to three digits, unlike ip4_canon, which also takes
// shorter, octal and hexadecimal forms. Leading zeros pass here.
int host_is_ip4(const uint8_t* p, uint64_t n) {
    if (n < 1 || n > 15) return 0;
    uint32_t dots = 0, digits = 0, value = 0;
    for (uint64_t i = 0; i <= n; i++) {
        if (i == n || p[i] == '.') {
            if (digits == 0 || value > 255) return 0;
            if (i < n) dots++;
            digits = 0;
            value = 0;
        } else if (is_digit(p[i])) {
            if (++digits > 3) return 0;
            value = value * 10 + uint32_t(p[i] - '0');
        } else {
            return 0;
        }
    }
    return dots == 3 ? 1 : 0;
}

// Stores the bytes as given, without escaping or dot removal, so the caller supplies a path that
// is already normalised.
int url_set_path(Url& u, const uint8_t* p, uint64_t n) {
    if (n > PATH_CAP) return 0;
    mem::mem_copy(u.path, p, n);
    u.path_len = n;
    return 1;
}

// The length includes the ':', so the result is also the index of what follows; 0 means that there
// is no scheme.
uint64_t scheme_len(const uint8_t* p, uint64_t n) {
    if (!p || n == 0) return 0;
    uint8_t c0 = p[0] | 0x20;
    if (c0 < 'a' || c0 > 'z') return 0;
    for (uint64_t i = 1; i < n; i++) {
        uint8_t c = p[i];
        if (c == ':') return i + 1;
        uint8_t l = c | 0x20;
        if (!((l >= 'a' && l <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return 0;
    }
    return 0;
}

namespace {

// "scheme:///rest": the length of "scheme://" when the authority is empty, else 0.
uint64_t empty_authority(const uint8_t* p, uint64_t n) {
    uint64_t c = scheme_len(p, n);
    if (c == 0 || c + 2 >= n || p[c] != '/' || p[c + 1] != '/' || p[c + 2] != '/') return 0;
    return c + 2;
}

constexpr uint8_t PLACEHOLDER[] = "localhost";
constexpr uint64_t PLACEHOLDER_N = 9;

}  // namespace

// Resolves href against base and leaves the address in out, whose buffer must already be
// initialised. It returns false when the base cannot be parsed, or when href neither resolves nor
// has a scheme of its own.
bool url_aufloesen_hit(const uint8_t* base, uint64_t base_n, const uint8_t* href, uint64_t href_n, Buf& out) {
    out.len = 0;
    Url b, r;
    url_new(b);
    url_new(r);
    // A base without a host is read with a placeholder host that is taken out again afterwards.
    uint64_t hostless = empty_authority(base, base_n);
    if (hostless) {
        uint8_t tmp[WORK_CAP];
        if (base_n + PLACEHOLDER_N > WORK_CAP) return false;
        mem::mem_copy(tmp, base, hostless);
        mem::mem_copy(tmp + hostless, PLACEHOLDER, PLACEHOLDER_N);
        mem::mem_copy(tmp + hostless + PLACEHOLDER_N, base + hostless, base_n - hostless);
        if (!url_parse(tmp, base_n + PLACEHOLDER_N, b)) return false;
    } else if (!url_parse(base, base_n, b)) {
        return false;
    }
    if (!url_parse_rel(&b, href, href_n, r)) {
        // A scheme of its own that the parser does not take ("mailto:"): the href as written.
        uint64_t s = 0, e = href_n;
        while (s < e && href[s] <= 0x20) s++;
        while (e > s && href[e - 1] <= 0x20) e--;
        // Without a scheme the href was a relative one that failed, and there is nothing
        // meaningful to return as written.
        if (scheme_len(href + s, e - s) == 0) return false;
        for (uint64_t i = s; i < e; i++)
            if (href[i] != '\t' && href[i] != '\n' && href[i] != '\r') mem::buf_push(out, href[i]);
        return true;
    }
    // The placeholder is taken out only if host and scheme still match the base; an href that led
    // to another host or scheme is written in full.
    if (hostless && ci_equal(r.host, r.host_len, PLACEHOLDER, PLACEHOLDER_N) && ci_equal(r.scheme, r.scheme_len, b.scheme, b.scheme_len)) {
        mem::buf_append(out, r.scheme, r.scheme_len);
        mem::buf_append(out, "://", 3);
        mem::buf_append(out, r.path, r.path_len);
    } else {
        url_write(r, out);
    }
    // The fragment, which the record does not keep, goes on the address for the page's anchor.
    uint64_t f = 0;
    while (f < href_n && href[f] != '#') f++;
    // merge_path stopped at the '#', so the fragment is copied from the href itself, without the
    // bytes that parsing drops as well.
    for (uint64_t i = f; i < href_n; i++) {
        uint8_t c = href[i];
        if (c == '\t' || c == '\n' || c == '\r') continue;
        mem::buf_push(out, c);
    }
    while (out.len > 0 && out.ptr[out.len - 1] <= 0x20) out.len--;
    return true;
}


}  // namespace url

/*
 * Finds stylesheet and icon links in raw HTML bytes without building a tree. Both scanners walk
 * the text the same way: they jump over comments, recognise a "<link" tag, take the bytes up to
 * its ">" and query its attributes through attr_value. Results are offsets and lengths into the
 * caller's text, so they are useful only as long as that text lives. Values come back undecoded;
 * ent_entschaerfen is the separate step that resolves a few character references in them.
 */
#include "html/linkscan.h"

namespace linkscan {

namespace {

bool comment_at(const uint8_t* t, uint64_t n, uint64_t j) {
    return byte_at(t, n, j) == '<' && byte_at(t, n, j + 1) == '!' && byte_at(t, n, j + 2) == '-' &&
           byte_at(t, n, j + 3) == '-';
}

constexpr uint64_t NO_END = ~uint64_t(0);

// Position after the "-->" searched from `from`; NO_END when the comment is unterminated.
uint64_t comment_end(const uint8_t* t, uint64_t n, uint64_t from) {
    for (uint64_t k = from; k + 3 <= n; k++)
        if (t[k] == '-' && t[k + 1] == '-' && t[k + 2] == '>') return k + 3;
    return NO_END;
}

// Accepts any letter case, but a separator must follow, so "<linker" does not match.
bool link_at(const uint8_t* t, uint64_t n, uint64_t j) {
    static const char w[] = "<link";
    for (uint64_t k = 0; k < 5; k++)
        if (lower(byte_at(t, n, j + k)) != uint8_t(w[k])) return false;
    return j + 5 < n && is_space(t[j + 5]);
}

// Without a ">" the tag reaches to the end of the text.
uint64_t tag_end(const uint8_t* t, uint64_t n, uint64_t from) {
    for (uint64_t k = from; k < n; k++)
        if (t[k] == '>') return k;
    return n;
}

// Only the text is lowered, so w must be given in lowercase. A w longer than the range gives
// false, because the loop condition adds instead of subtracting and cannot wrap.
bool contains_ci(const uint8_t* t, uint64_t off, uint64_t len, const char* w, uint64_t wn) {
    for (uint64_t i = 0; i + wn <= len; i++) {
        uint64_t k = 0;
        while (k < wn && lower(t[off + i + k]) == uint8_t(w[k])) k++;
        if (k == wn) return true;
    }
    return false;
}

// The separators less "/", which belongs to an unquoted value.
bool is_white(uint8_t c) { return c != '/' && is_space(c); }

}  // namespace

// Searches the range from start up to, but not including, end for a lowercase name and reports
// where its value lies. In "<link href=/s/a.css>" with start 0 and end 19, "href" gives offset 11
// and length 8. The outputs are written only when the result is true; an empty quoted value counts
// as found, with length 0.
bool attr_value(const uint8_t* text, uint64_t start, uint64_t end, const char* name, uint64_t name_len,
                uint64_t* voff, uint64_t* vlen) {
    for (uint64_t i = start; i + name_len < end; i++) {
        // A name has to follow a separator, which keeps "href" from matching inside "data-href".
        if (i != start && !is_space(text[i - 1])) continue;
        uint64_t k = 0;
        while (k < name_len && lower(text[i + k]) == uint8_t(name[k])) k++;
        if (k != name_len) continue;
        uint64_t p = i + name_len;
        while (p < end && is_space(text[p])) p++;
        // A name without "=" has no value to give, so the search goes on behind it.
        if (p >= end || text[p] != '=') continue;
        p++;
        // A "/" after "=" opens or continues an unquoted value (href=/s/a.css); only white space ends it.
        while (p < end && is_white(text[p])) p++;
        if (p >= end) return false;
        uint64_t a = p, b;
        uint8_t q = text[p];
        // A quoted value ends at the same kind of quote, so the other kind may appear inside; if
        // the closing quote is missing, it runs to end.
        if (q == '"' || q == '\'') {
            a = p + 1;
            b = a;
            while (b < end && text[b] != q) b++;
        } else {
            b = a;
            while (b < end && !is_white(text[b])) b++;
        }
        *voff = a;
        *vlen = b - a;
        return true;
    }
    return false;
}

// A substring test on rel, so lists such as "alternate stylesheet" also qualify.
bool tag_has_stylesheet(const uint8_t* text, uint64_t start, uint64_t end) {
    uint64_t o = 0, l = 0;
    if (!attr_value(text, start, end, "rel", 3, &o, &l)) return false;
    return contains_ci(text, o, l, "stylesheet", 10);
}

// Fills offs and lens in document order, keeping duplicates, and returns how many were stored.
// Both arrays need room for max entries.
uint64_t link_scan(const uint8_t* text, uint64_t len, uint64_t* offs, uint64_t* lens, uint64_t max) {
    uint64_t count = 0, j = 0;
    while (j + 5 < len && count < max) {
        if (comment_at(text, len, j)) {
            uint64_t e = comment_end(text, len, j + 4);
            // An unterminated comment swallows the rest of the text, so nothing after it can count
            // as a link.
            if (e == NO_END) return count;
            j = e;
            continue;
        }
        if (link_at(text, len, j)) {
            uint64_t e = tag_end(text, len, j + 5);
            uint64_t o = 0, l = 0;
            if (tag_has_stylesheet(text, j, e) && attr_value(text, j, e, "href", 4, &o, &l) && l > 0) {
                offs[count] = o;
                lens[count] = l;
                count++;
            }
            // e is the position of the ">" or len, in either case beyond j, so the loop moves
            // forward.
            j = e;
            continue;
        }
        j++;
    }
    return count;
}

// Replaces five character references in one pass and returns the bytes written. Output is not
// scanned again, so "&amp;lt;" becomes "&lt;" and not "<". Names are matched with exact case, and
// other references are copied as they are.
uint64_t ent_entschaerfen(const uint8_t* v, uint64_t vlen, uint8_t* out, uint64_t cap, uint64_t* refs) {
    static const struct {
        const char* name;
        uint64_t n;
        uint8_t to;
    } ents[] = {{"&amp;", 5, '&'}, {"&#38;", 5, '&'}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&quot;", 6, '"'}};
    uint64_t w = 0, count = 0, i = 0;
    while (i < vlen) {
        // Reached when out is full but input remains: the decoded bytes are given up for the first
        // cap raw ones, and refs becomes 0. For "a&lt;b", cap 3 yields "a<b" with refs 1, while
        // cap 2 yields "a&" with refs 0. Since v is read again from its start, out must not
        // overlap it.
        if (w >= cap) {
            uint64_t raw = vlen < cap ? vlen : cap;
            for (uint64_t k = 0; k < raw; k++) out[k] = v[k];
            *refs = 0;
            return raw;
        }
        uint8_t c = v[i];
        uint64_t step = 1;
        if (c == '&') {
            for (const auto& e : ents) {
                if (i + e.n > vlen) continue;
                uint64_t k = 0;
                while (k < e.n && v[i + k] == uint8_t(e.name[k])) k++;
                if (k == e.n) {
                    c = e.to;
                    step = e.n;
                    count++;
                    break;
                }
            }
        }
        out[w++] = c;
        i += step;
    }
    *refs = count;
    return w;
}

// Scores a link as an icon, higher being better; GUETE_NONE means it is none. A size of 16 keeps
// the full base, smaller ones lose 2 points per pixel, larger ones 1 point per 8 pixels: 8 gives
// 84, 32 gives 98, and an apple icon of 180 gives 20.
int64_t icon_guete(const uint8_t* text, uint64_t start, uint64_t end) {
    uint64_t o = 0, l = 0;
    if (!attr_value(text, start, end, "rel", 3, &o, &l)) return GUETE_NONE;
    // "mask" is ruled out because "mask-icon" contains "icon" too.
    if (!contains_ci(text, o, l, "icon", 4) || contains_ci(text, o, l, "mask", 4)) return GUETE_NONE;
    int64_t base = contains_ci(text, o, l, "apple", 5) ? 40 : 100;
    uint64_t size = 0;
    if (attr_value(text, start, end, "sizes", 5, &o, &l) && l > 0) {
        // Reads only the leading digits, so "32x32" gives 32 and "any" gives 0, which is treated
        // like a missing size.
        for (uint64_t k = 0; k < l && text[o + k] >= '0' && text[o + k] <= '9'; k++) {
            size = size * 10 + uint64_t(text[o + k] - '0');
            // Clamping after each digit keeps a long run of digits from overflowing.
            if (size > SIZE_CLAMP) size = SIZE_CLAMP;
        }
    }
    if (size == 0) return base;
    if (size < 16) return base - 2 * int64_t(16 - size);
    return base - int64_t(size - 16) / 8;
}

// Returns the best-scoring link with a non-empty href. The outputs stay untouched when the result
// is false.
bool icon_scan(const uint8_t* text, uint64_t len, uint64_t* href_off, uint64_t* href_len) {
    uint64_t n = len < ICON_SCAN_MAX ? len : ICON_SCAN_MAX;
    int64_t best = GUETE_NONE;
    bool found = false;
    uint64_t j = 0;
    while (j + 5 < n) {
        if (comment_at(text, n, j)) {
            uint64_t e = comment_end(text, n, j + 4);
            if (e == NO_END) break;
            j = e;
            continue;
        }
        if (link_at(text, n, j)) {
            uint64_t e = tag_end(text, n, j + 5);
            int64_t g = icon_guete(text, j, e);
            uint64_t o = 0, l = 0;
            // The strict comparison lets the earlier link win a tie and also drops links scored
            // GUETE_NONE, the starting value of best.
            if (g > best && attr_value(text, j, e, "href", 4, &o, &l) && l > 0) {
                best = g;
                *href_off = o;
                *href_len = l;
                found = true;
            }
            j = e;
            continue;
        }
        j++;
    }
    return found;
}

}  // namespace linkscan

/*
 * Reads SVG markup into a flat tree: parallel arrays indexed by node or attribute, with names,
 * values and text as offsets into one byte pool. zerteile_xml makes a single pass, writing bytes
 * to the pool, creating a node for them with knoten_neu and linking it with kind_an;
 * sonderabschnitt handles comments, CDATA and declarations. The first failure is kept in b.fehler,
 * which turns the later writes into no-ops and ends the loop, leaving what was read usable. The
 * accessors at the end check node indexes, so callers can follow links without testing each one.
 */
#include "svg/xml.h"

#include "graphics/matrix.h"

namespace xml {

namespace {


// The length of art is the node count, and the other per-node arrays are kept equal to it.
inline bool gueltig(const Baum& b, uint32_t n) { return n != KEIN && n < b.art.len; }

// Does nothing once an error is set, so a run of calls needs a single check at the end and the
// first cause is kept.
void pool_byte(Baum& b, uint8_t c) {
    if (b.fehler != XML_OK) return;
    if (b.pool.len >= MAX_POOL) {
        b.fehler = XML_POOL_VOLL;
        return;
    }
    uint64_t before = b.pool.len;
    mem::buf_push(b.pool, c);
    // buf_push returns nothing that is looked at here; a length that did not grow is the sign of
    // failed memory.
    if (b.pool.len == before) b.fehler = XML_KEIN_SPEICHER;
}

void pool_bytes(Baum& b, const uint8_t* p, uint64_t n) {
    if (b.fehler != XML_OK) return;
    // Checked for the whole run before copying, so a piece is never cut at the limit. Below the
    // limit of 2^31 bytes offsets fit the 32-bit fields.
    if (b.pool.len + n > MAX_POOL) {
        b.fehler = XML_POOL_VOLL;
        return;
    }
    uint64_t before = b.pool.len;
    mem::buf_append(b.pool, p, n);
    if (b.pool.len != before + n) b.fehler = XML_KEIN_SPEICHER;
}

// Appends one entry and reports failure both ways: as the result, so that callers can chain pushes
// with &&, and in b.fehler.
bool push(Baum& b, CpBuf& a, uint32_t v) {
    uint64_t before = a.len;
    mem::cp_push(a, v);
    if (a.len == before) {
        b.fehler = XML_KEIN_SPEICHER;
        return false;
    }
    return true;
}

// The local part of a name: the bytes after its last colon.
void lokal(const uint8_t* data, uint64_t& start, uint64_t end) {
    // start moves while i runs on, so the last colon wins: "svg:rect" gives "rect" and "a:b:c"
    // gives "c". A name ending in a colon becomes empty.
    for (uint64_t i = start; i < end; i++)
        if (data[i] == ':') start = i + 1;
}

bool gleich(const uint8_t* a, const uint8_t* b, uint64_t n) {
    for (uint64_t i = 0; i < n; i++)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace

Baum& baum_neu(Baum& b) {
    mem::cp_new(b.art);
    mem::cp_new(b.text_a);
    mem::cp_new(b.text_n);
    mem::cp_new(b.eltern);
    mem::cp_new(b.kind_erst);
    mem::cp_new(b.kind_letzt);
    mem::cp_new(b.naechst);
    mem::cp_new(b.attr_erst);
    mem::cp_new(b.attr_anzahl);
    mem::cp_new(b.attr_name_a);
    mem::cp_new(b.attr_name_n);
    mem::cp_new(b.attr_wert_a);
    mem::cp_new(b.attr_wert_n);
    mem::buf_new(b.pool);
    // Negative means no root yet; zerteile_xml takes the first element it meets only while this
    // holds.
    b.wurzel = -1;
    b.fehler = XML_OK;
    return b;
}

Baum& baum_init(Baum& b) { return baum_neu(b); }

// wurzel and fehler keep their old values, so baum_neu must run before the record is parsed into
// again; otherwise the stale root index would stay.
void baum_frei(Baum& b) {
    mem::cp_free(b.art);
    mem::cp_free(b.text_a);
    mem::cp_free(b.text_n);
    mem::cp_free(b.eltern);
    mem::cp_free(b.kind_erst);
    mem::cp_free(b.kind_letzt);
    mem::cp_free(b.naechst);
    mem::cp_free(b.attr_erst);
    mem::cp_free(b.attr_anzahl);
    mem::cp_free(b.attr_name_a);
    mem::cp_free(b.attr_name_n);
    mem::cp_free(b.attr_wert_a);
    mem::cp_free(b.attr_wert_n);
    mem::buf_free(b.pool);
}

// Appends the code point as UTF-8 in one to four bytes: U+20AC is below 0x10000 and becomes E2 82
// AC. Values of 0x110000 and above append nothing.
void pool_push_cp(Baum& b, uint32_t cp) {
    if (cp < 0x80) {
        pool_byte(b, uint8_t(cp));
    } else if (cp < 0x800) {
        pool_byte(b, uint8_t(0xC0 | cp >> 6));
        pool_byte(b, uint8_t(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        pool_byte(b, uint8_t(0xE0 | cp >> 12));
        pool_byte(b, uint8_t(0x80 | ((cp >> 6) & 0x3F)));
        pool_byte(b, uint8_t(0x80 | (cp & 0x3F)));
    } else if (cp < 0x110000) {
        pool_byte(b, uint8_t(0xF0 | cp >> 18));
        pool_byte(b, uint8_t(0x80 | ((cp >> 12) & 0x3F)));
        pool_byte(b, uint8_t(0x80 | ((cp >> 6) & 0x3F)));
        pool_byte(b, uint8_t(0x80 | (cp & 0x3F)));
    }
}

// Returns the number of bytes used so that pool_text can step over them. For "&#x41;" it appends
// "A" and returns 6.
uint64_t entitaet(Baum& b, const uint8_t* data, uint64_t to, uint64_t pos) {
    if (to < pos + 3) return 0;  // "&" and at least two bytes
    const uint8_t* p = data + pos;
    uint64_t rest = to - pos;
    struct Named {
        const char* text;
        uint64_t len;
        uint8_t out;
    };
    static constexpr Named NAMED[] = {
        {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&amp;", 5, '&'}, {"&apos;", 6, '\''}, {"&quot;", 6, '"'}};
    for (const Named& n : NAMED) {
        // The stored text includes the semicolon, so "&lt" without one is no match and stays
        // literal.
        if (rest >= n.len && gleich(p, reinterpret_cast<const uint8_t*>(n.text), n.len)) {
            pool_byte(b, n.out);
            return n.len;
        }
    }
    if (p[1] != '#') return 0;
    uint64_t i = 2;
    bool hex = false;
    if (i < rest && (p[i] == 'x' || p[i] == 'X')) {
        hex = true;
        i++;
    }
    uint32_t v = 0;
    uint64_t digits = 0;
    while (i < rest) {
        int32_t d = hex ? hexziffer(p[i]) : (p[i] >= '0' && p[i] <= '9' ? p[i] - '0' : -1);
        if (d < 0) break;
        // v stops growing once it has passed the Unicode range, so it can't exceed 0x10FFFFF and
        // no number of digits overflows it. The remaining digits are still consumed.
        if (v < 0x110000) v = v * (hex ? 16 : 10) + uint32_t(d);
        digits++;
        i++;
    }
    // Without a digit or the closing semicolon it is no reference. Nothing has been appended yet,
    // so the caller can keep the "&" as text.
    if (digits == 0 || i >= rest || p[i] != ';') return 0;
    // Zero and numbers beyond Unicode become U+FFFD, the replacement character.
    if (v == 0 || v > 0x10FFFF) v = 0xFFFD;
    pool_push_cp(b, v);
    return i + 1;
}

// Appends the bytes with references decoded. Decoded output isn't scanned again, so "&amp;lt;"
// ends as "&lt;".
void pool_text(Baum& b, const uint8_t* data, uint64_t from, uint64_t to) {
    uint64_t i = from;
    while (i < to && b.fehler == XML_OK) {
        // Copy the run up to the next "&" in one piece.
        uint64_t j = i;
        while (j < to && data[j] != '&') j++;
        if (j > i) pool_bytes(b, data + i, j - i);
        if (j >= to) break;
        uint64_t used = entitaet(b, data, to, j);
        // An "&" that starts no known reference is kept as it is: "&nbsp;" stays six characters.
        // Moving on by one byte guarantees progress.
        if (used == 0) {
            pool_byte(b, '&');
            i = j + 1;
        } else {
            i = j + used;
        }
    }
}

// Creates an unlinked node and returns its index, or KEIN after an error. The bytes it describes
// must already be in the pool. Its attribute range starts at the current end of the attribute
// arrays, so an element's attributes have to be appended before the next node is created.
uint32_t knoten_neu(Baum& b, uint32_t art, uint32_t start, uint32_t len) {
    if (b.fehler != XML_OK) return KEIN;
    uint64_t n = b.art.len;
    if (n >= MAX_KNOTEN) {
        b.fehler = XML_ZU_VIELE_KNOTEN;
        return KEIN;
    }
    // The chain stops at the first failed push, which leaves the later arrays one entry short; the
    // truncation below evens them out.
    bool ok = push(b, b.art, art) && push(b, b.text_a, start) && push(b, b.text_n, len) &&
              push(b, b.eltern, KEIN) && push(b, b.kind_erst, KEIN) && push(b, b.kind_letzt, KEIN) &&
              push(b, b.naechst, KEIN) && push(b, b.attr_erst, uint32_t(b.attr_name_a.len)) &&
              push(b, b.attr_anzahl, 0);
    if (!ok) {
        // Keep the per-node arrays the same length.
        CpBuf* arrays[] = {&b.art,     &b.text_a,  &b.text_n,    &b.eltern,     &b.kind_erst,
                           &b.kind_letzt, &b.naechst, &b.attr_erst, &b.attr_anzahl};
        for (CpBuf* a : arrays) mem::cp_truncate(*a, n);
        return KEIN;
    }
    return uint32_t(n);
}

// Appends child as the last child of parent, without walking the siblings, thanks to kind_letzt. A
// child of KEIN, as knoten_neu returns on failure, is ignored; a parent of KEIN leaves the node at
// top level without sibling links. A node may be linked only once, or the chain of siblings
// breaks.
void kind_an(Baum& b, uint32_t parent, uint32_t child) {
    if (!gueltig(b, child)) return;
    b.eltern.ptr[child] = parent;
    if (!gueltig(b, parent)) return;
    if (b.kind_erst.ptr[parent] == KEIN)
        b.kind_erst.ptr[parent] = child;
    else
        b.naechst.ptr[b.kind_letzt.ptr[parent]] = child;
    b.kind_letzt.ptr[parent] = child;
}

// Handles what starts with "<!" or "<?" and returns the position after it. An unclosed section
// swallows the rest of the input, so the caller's loop ends.
uint64_t sonderabschnitt(Baum& b, const uint8_t* data, uint64_t len, uint64_t pos, uint32_t parent) {
    uint64_t rest = len - pos;
    if (rest >= 4 && gleich(data + pos, reinterpret_cast<const uint8_t*>("<!--"), 4)) {
        // The search starts behind the opening four bytes, so the dashes of "<!-->" don't close it
        // too.
        for (uint64_t i = pos + 4; i + 3 <= len; i++)
            if (data[i] == '-' && data[i + 1] == '-' && data[i + 2] == '>') return i + 3;
        return len;
    }
    if (rest >= 9 && gleich(data + pos, reinterpret_cast<const uint8_t*>("<![CDATA["), 9)) {
        uint64_t from = pos + 9;
        uint64_t end = len, next = len;
        for (uint64_t i = from; i + 3 <= len; i++)
            if (data[i] == ']' && data[i + 1] == ']' && data[i + 2] == '>') {
                end = i;
                next = i + 3;
                break;
            }
        uint64_t start = b.pool.len;
        // CDATA is copied raw, without decoding references. Unlike ordinary text it gets a node
        // even when empty.
        pool_bytes(b, data + from, end - from);
        uint32_t t = knoten_neu(b, TEXT, uint32_t(start), uint32_t(b.pool.len - start));
        kind_an(b, parent, t);
        return next;
    }
    // Declarations and processing instructions are skipped by counting angle brackets. In
    // "<!DOCTYPE svg [<!ENTITY a 'b'>]>" the depth goes 1, 2, 1, 0, so the inner ">" doesn't end
    // the skip.
    uint64_t depth = 1;
    for (uint64_t i = pos + 1; i < len; i++) {
        if (data[i] == '<') {
            depth++;
        } else if (data[i] == '>') {
            if (--depth == 0) return i + 1;
        }
    }
    return len;
}

bool zerteile_xml(Baum& b, const uint8_t* data, uint64_t len) {
    b.fehler = XML_OK;
    if (len > MAX_EINGABE) {
        b.fehler = XML_ZU_GROSS;
        return false;
    }
    // One page for the pool and the per-node arrays from the start, sparing the early doublings.
    mem::buf_reserve(b.pool, mem::PAGE);
    CpBuf* arrays[] = {&b.art,       &b.text_a,  &b.text_n,      &b.eltern,      &b.kind_erst,   &b.kind_letzt,
                       &b.naechst,   &b.attr_erst, &b.attr_anzahl, &b.attr_name_a, &b.attr_name_n, &b.attr_wert_a,
                       &b.attr_wert_n};
    for (CpBuf* a : arrays) mem::cp_reserve(*a, mem::PAGE / 4);
    // Indexes of the open elements, outermost first. parent is always the top entry, or KEIN when
    // the stack is empty; opening and closing must change both together.
    uint32_t stapel[STAPEL];
    uint64_t tiefe = 0;
    uint32_t parent = KEIN;
    uint64_t pos = 0;
    while (pos < len && b.fehler == XML_OK) {
        uint8_t c = data[pos];
        if (c != '<') {
            uint64_t end = pos;
            while (end < len && data[end] != '<') end++;
            // Character data outside every element is dropped. Inside one, white space is kept as
            // a text node too.
            if (parent != KEIN) {
                uint64_t start = b.pool.len;
                pool_text(b, data, pos, end);
                if (b.pool.len > start) {
                    uint32_t t = knoten_neu(b, TEXT, uint32_t(start), uint32_t(b.pool.len - start));
                    kind_an(b, parent, t);
                }
            }
            pos = end;
            continue;
        }
        if (pos + 1 >= len) break;
        uint8_t n = data[pos + 1];
        if (n == '!' || n == '?') {
            pos = sonderabschnitt(b, data, len, pos, parent);
            continue;
        }
        if (n == '/') {
            uint64_t s = pos + 2, e = s;
            while (e < len && ist_namenszeichen(data[e])) e++;
            uint64_t ls = s;
            lokal(data, ls, e);
            uint64_t nl = e - ls;
            // Looks from the innermost open element outwards for the same local name and closes
            // everything opened inside it as well: in "<g><a></g>" the end tag closes both. With
            // no match the tag is ignored.
            for (uint64_t h = tiefe; h-- > 0;) {
                uint32_t el = stapel[h];
                if (b.text_n.ptr[el] == nl && gleich(b.pool.ptr + b.text_a.ptr[el], data + ls, nl)) {
                    tiefe = h;
                    parent = h == 0 ? KEIN : stapel[h - 1];
                    break;
                }
            }
            pos = e;
            while (pos < len && data[pos] != '>') pos++;
            if (pos < len) pos++;
            continue;
        }
        if (!ist_namenszeichen(n)) {
            // A lone "<" is passed over; what follows is read again as character data.
            pos++;
            continue;
        }
        // Start tag.
        uint64_t s = pos + 1, e = s;
        while (e < len && ist_namenszeichen(data[e])) e++;
        uint64_t ls = s;
        lokal(data, ls, e);
        // The offset is taken before the bytes go in. If the pool write fails, knoten_neu sees the
        // error and returns KEIN, which ends the parse.
        uint64_t name_a = b.pool.len;
        pool_bytes(b, data + ls, e - ls);
        uint32_t el = knoten_neu(b, ELEMENT, uint32_t(name_a), uint32_t(e - ls));
        if (el == KEIN) break;
        pos = e;
        bool selbst = false;
        uint32_t anzahl = 0;
        // A break here leaves only the attribute loop; the element is still completed and linked
        // below with the attributes read so far.
        while (b.fehler == XML_OK) {
            while (pos < len && matrix::ist_leer(data[pos])) pos++;
            if (pos >= len) break;
            uint8_t a = data[pos];
            if (a == '>') {
                pos++;
                break;
            }
            if (a == '/') {
                selbst = true;
                pos++;
                continue;
            }
            // Stray bytes, such as a quote without a name, are stepped over one at a time so that
            // the loop moves forward.
            if (!ist_namenszeichen(a)) {
                pos++;
                continue;
            }
            uint64_t as = pos, ae = pos;
            while (ae < len && ist_namenszeichen(data[ae])) ae++;
            lokal(data, as, ae);
            uint64_t an_a = b.pool.len;
            pool_bytes(b, data + as, ae - as);
            pos = ae;
            while (pos < len && matrix::ist_leer(data[pos])) pos++;
            // An attribute without "=" keeps this offset and gets length 0, so it is present with
            // an empty value.
            uint64_t wert_a = b.pool.len;
            if (pos < len && data[pos] == '=') {
                pos++;
                while (pos < len && matrix::ist_leer(data[pos])) pos++;
                if (pos < len && (data[pos] == '"' || data[pos] == '\'')) {
                    uint8_t q = data[pos];
                    // A value whose quote never closes takes the rest of the input.
                    uint64_t vs = pos + 1, ve = vs;
                    while (ve < len && data[ve] != q) ve++;
                    pool_text(b, data, vs, ve);
                    pos = ve < len ? ve + 1 : len;
                } else {
                    uint64_t vs = pos, ve = vs;
                    while (ve < len && !matrix::ist_leer(data[ve]) && data[ve] != '>') ve++;
                    pool_text(b, data, vs, ve);
                    pos = ve;
                }
            }
            if (b.fehler != XML_OK) break;
            if (anzahl >= MAX_ATTR_JE || b.attr_name_a.len >= MAX_ATTR) {
                b.fehler = XML_ZU_VIELE_ATTR;
                break;
            }
            if (!(push(b, b.attr_name_a, uint32_t(an_a)) && push(b, b.attr_name_n, uint32_t(ae - as)) &&
                  push(b, b.attr_wert_a, uint32_t(wert_a)) &&
                  push(b, b.attr_wert_n, uint32_t(b.pool.len - wert_a)))) {
                // The four attribute arrays may now differ by one entry. They are cut back to the
                // complete ones: a first index of 10 with 3 attributes read keeps 13.
                uint64_t keep = b.attr_erst.ptr[el] + anzahl;
                mem::cp_truncate(b.attr_name_a, keep);
                mem::cp_truncate(b.attr_name_n, keep);
                mem::cp_truncate(b.attr_wert_a, keep);
                mem::cp_truncate(b.attr_wert_n, keep);
                break;
            }
            anzahl++;
        }
        b.attr_anzahl.ptr[el] = anzahl;
        kind_an(b, parent, el);
        // Later top-level elements stay in the arrays but don't replace the root.
        if (b.wurzel < 0) b.wurzel = int32_t(el);
        // When the stack is full the element isn't opened, so parent stays and what it contains is
        // attached beside it.
        if (!selbst && tiefe < STAPEL) {
            stapel[tiefe++] = el;
            parent = el;
        }
    }
    return b.wurzel >= 0 && b.fehler == XML_OK;
}

uint64_t knoten_anzahl(const Baum& b) { return b.art.len; }
int32_t knoten_wurzel(const Baum& b) { return b.wurzel; }

int32_t knoten_art(const Baum& b, uint32_t n) { return gueltig(b, n) ? int32_t(b.art.ptr[n]) : -1; }
uint32_t knoten_kind(const Baum& b, uint32_t n) { return gueltig(b, n) ? b.kind_erst.ptr[n] : KEIN; }
uint32_t knoten_naechst(const Baum& b, uint32_t n) { return gueltig(b, n) ? b.naechst.ptr[n] : KEIN; }
uint32_t knoten_eltern(const Baum& b, uint32_t n) { return gueltig(b, n) ? b.eltern.ptr[n] : KEIN; }
uint32_t knoten_name_a(const Baum& b, uint32_t n) { return gueltig(b, n) ? b.text_a.ptr[n] : 0; }
uint32_t knoten_name_n(const Baum& b, uint32_t n) { return gueltig(b, n) ? b.text_n.ptr[n] : 0; }
// Names and texts share the same two arrays; the node's kind tells which of them the bytes are.
uint32_t knoten_text_a(const Baum& b, uint32_t n) { return knoten_name_a(b, n); }
uint32_t knoten_text_n(const Baum& b, uint32_t n) { return knoten_name_n(b, n); }
uint32_t knoten_attr_anzahl(const Baum& b, uint32_t n) { return gueltig(b, n) ? b.attr_anzahl.ptr[n] : 0; }

namespace {
// An invalid node gives the largest index, which attr_feld answers with 0. i is not compared with
// the node's own count, so callers keep it below knoten_attr_anzahl; a larger one can land in
// another node's attributes.
inline uint64_t attr_index(const Baum& b, uint32_t n, uint32_t i) {
    return gueltig(b, n) ? uint64_t(b.attr_erst.ptr[n]) + i : ~uint64_t(0);
}
inline uint32_t attr_feld(const CpBuf& a, uint64_t k) { return k < a.len ? a.ptr[k] : 0; }
}  // namespace

uint32_t knoten_attr_name_a(const Baum& b, uint32_t n, uint32_t i) {
    return attr_feld(b.attr_name_a, attr_index(b, n, i));
}
uint32_t knoten_attr_name_n(const Baum& b, uint32_t n, uint32_t i) {
    return attr_feld(b.attr_name_n, attr_index(b, n, i));
}
uint32_t knoten_attr_wert_a(const Baum& b, uint32_t n, uint32_t i) {
    return attr_feld(b.attr_wert_a, attr_index(b, n, i));
}
uint32_t knoten_attr_wert_n(const Baum& b, uint32_t n, uint32_t i) {
    return attr_feld(b.attr_wert_n, attr_index(b, n, i));
}

// The result counts from the node's first attribute, not from the start of the arrays. Comparison
// is exact, including case, and the first match wins, so with both href and xlink:href the earlier
// one is found.
int64_t finde_attr(const Baum& b, uint32_t n, const uint8_t* name, uint64_t len) {
    if (!gueltig(b, n)) return -1;
    uint32_t count = b.attr_anzahl.ptr[n];
    uint64_t first = b.attr_erst.ptr[n];
    for (uint32_t i = 0; i < count; i++) {
        uint64_t k = first + i;
        if (k >= b.attr_name_a.len) break;
        if (b.attr_name_n.ptr[k] == len && gleich(b.pool.ptr + b.attr_name_a.ptr[k], name, len)) return i;
    }
    return -1;
}

// start and length describe a piece of the pool and are written only on success. An attribute that
// is present but empty gives true with length 0, so callers test the length themselves.
bool attr_wert(const Baum& b, uint32_t n, const uint8_t* name, uint64_t len, uint64_t& start, uint64_t& length) {
    int64_t i = finde_attr(b, n, name, len);
    if (i < 0) return false;
    start = knoten_attr_wert_a(b, n, uint32_t(i));
    length = knoten_attr_wert_n(b, n, uint32_t(i));
    return true;
}

}  // namespace xml

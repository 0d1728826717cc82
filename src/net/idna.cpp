/*
 * Turns host names into lower-case ASCII for DNS and back into Unicode for display. to_ascii tries
 * ascii_kurz on a stack area and goes on to to_ascii_uni only when a byte beyond ASCII turns up;
 * there the UTF-8 is cut into labels, which ein_label writes plain or as Punycode. For display,
 * to_unicode first asks display_ok, which judges the Punycode labels by their scripts, and then
 * decodes them or hands the name back unchanged. Character and script tables are loaded for one
 * call and released before it returns.
 */
#include "net/idna.h"

#include "foundation/ucd.h"
#include "net/idna_skripte.h"

namespace idna {

// Decodes one code point at pos and returns the position after it. On a bad sequence valid is 0,
// cp is U+FFFD and the result is pos + 1, so the caller still moves on. E2 82 AC builds 2, 0x82,
// 0x20AC.
uint64_t utf8_next(const uint8_t* p, uint64_t n, uint64_t pos, uint32_t& cp, uint8_t& valid) {
    valid = 0;
    cp = 0xFFFD;
    if (pos >= n) return pos + 1;
    uint8_t c = p[pos];
    if (c < 0x80) {
        cp = c;
        valid = 1;
        return pos + 1;
    }
    uint32_t need, v, min;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
        v = c & 0x1F;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        v = c & 0x0F;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF7) {
        need = 3;
        v = c & 0x07;
        min = 0x10000;
    } else {
        return pos + 1;
    }
    if (pos + need >= n) return pos + 1;
    for (uint32_t i = 1; i <= need; i++) {
        uint8_t k = p[pos + i];
        if ((k & 0xC0) != 0x80) return pos + 1;
        v = v << 6 | (k & 0x3F);
    }
    // min refuses overlong forms: E0 80 80 comes to 0, below 0x800. Lead bytes F5 to F7 pass the
    // range test above and fail here, beyond 0x10FFFF.
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return pos + 1;
    cp = v;
    valid = 1;
    return pos + 1 + need;
}

void utf8_push(Buf& b, uint32_t cp) {
    if (cp < 0x80) {
        mem::buf_push(b, uint8_t(cp));
    } else if (cp < 0x800) {
        mem::buf_push(b, uint8_t(0xC0 | cp >> 6));
        mem::buf_push(b, uint8_t(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        mem::buf_push(b, uint8_t(0xE0 | cp >> 12));
        mem::buf_push(b, uint8_t(0x80 | (cp >> 6 & 0x3F)));
        mem::buf_push(b, uint8_t(0x80 | (cp & 0x3F)));
    } else {
        mem::buf_push(b, uint8_t(0xF0 | cp >> 18));
        mem::buf_push(b, uint8_t(0x80 | (cp >> 12 & 0x3F)));
        mem::buf_push(b, uint8_t(0x80 | (cp >> 6 & 0x3F)));
        mem::buf_push(b, uint8_t(0x80 | (cp & 0x3F)));
    }
}

// Computes the next bias; encoder and decoder must pass equal values or their digits no longer
// match. numpoints must not be 0, so both pass a count plus one. adapt(2000, 2, false) halves to
// 1000, adds 500, divides 1500 by 35 to get 42 with k = 36, and returns 36 + 36 * 42 / 80 = 54.
uint32_t adapt(uint32_t delta, uint32_t numpoints, bool first) {
    delta = first ? delta / DAMP : delta / 2;
    delta += delta / numpoints;
    uint32_t k = 0;
    while (delta > ((BASE - TMIN) * TMAX) / 2) {
        delta /= BASE - TMIN;
        k += BASE;
    }
    return k + (BASE - TMIN + 1) * delta / (delta + SKEW);
}

// Gives the threshold, 1 to 26, below which a digit ends its number. The first test also keeps k -
// bias from wrapping. With bias 21, k = 36 gives 15.
uint32_t schwelle(uint32_t k, uint32_t bias) {
    if (k <= bias) return TMIN;
    if (k >= bias + TMAX) return TMAX;
    return k - bias;
}

uint8_t digit_char(uint32_t d) { return d < 26 ? uint8_t('a' + d) : uint8_t('0' + d - 26); }

int32_t char_digit(uint8_t c) {
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= '0' && c <= '9') return c - '0' + 26;
    return -1;
}

// Needs at least one byte after the prefix, so a bare "xn--" is an ordinary label. The length test
// comes first to keep the reads inside the label.
int hat_vorsilbe(const uint8_t* p, uint64_t start, uint64_t end) {
    return end >= start + 5 && lower_ascii(p[start]) == 'x' && lower_ascii(p[start + 1]) == 'n' &&
                   p[start + 2] == '-' && p[start + 3] == '-'
               ? 1
               : 0;
}

// A return of 0 can leave partial output, which is why ein_label encodes into a buffer of its own.
// For b, U+00FC, c, h, e, r it writes "bcher-"; delta becomes (252 - 128) * 6 = 744, plus 1 for
// the b passed on the way.
int punycode_encode(const uint32_t* cps, uint64_t count, Buf& out) {
    uint32_t n = INITIAL_N, delta = 0, bias = INITIAL_BIAS;
    uint64_t basic = 0;
    for (uint64_t i = 0; i < count; i++)
        if (cps[i] < 0x80) {
            mem::buf_push(out, uint8_t(cps[i]));
            basic++;
        }
    uint64_t h = basic;
    if (basic > 0) mem::buf_push(out, '-');
    uint32_t passes = 0;
    while (h < count) {
        if (++passes > PUNY_PASSES) return 0;
        uint32_t m = 0xFFFFFFFFu;
        for (uint64_t i = 0; i < count; i++)
            if (cps[i] >= n && cps[i] < m) m = cps[i];
        // The product is formed in 64 bits before the test, and delta never exceeds MAXINT, so
        // neither side can wrap.
        uint64_t step = uint64_t(m - n) * (h + 1);
        if (step > MAXINT - delta) return 0;
        delta += uint32_t(step);
        n = m;
        for (uint64_t i = 0; i < count; i++) {
            if (cps[i] < n) {
                if (delta == MAXINT) return 0;
                delta++;
            }
            if (cps[i] == n) {
                uint32_t q = delta;
                // Digits go out lowest place first. 745 with bias 72: 1 + 744 % 35 = 10 is k,
                // leaving 21; 1 + 20 % 35 = 21 is v, leaving 0; 0 is below 26 and ends the number
                // as a.
                for (uint32_t k = BASE;; k += BASE) {
                    uint32_t t = schwelle(k, bias);
                    if (q < t) break;
                    mem::buf_push(out, digit_char(t + (q - t) % (BASE - t)));
                    q = (q - t) / (BASE - t);
                }
                mem::buf_push(out, digit_char(q));
                bias = adapt(delta, uint32_t(h + 1), h == basic);
                delta = 0;
                h++;
            }
        }
        if (delta == MAXINT) return 0;
        delta++;
        n++;
    }
    return 1;
}

int punycode_decode(const uint8_t* p, uint64_t n, uint64_t cap, uint32_t* out, uint64_t& count) {
    count = 0;
    uint64_t b = 0;
    bool dash = false;
    // The last hyphen is the delimiter, since the literal part may hold hyphens itself.
    for (uint64_t i = 0; i < n; i++)
        if (p[i] == '-') {
            b = i;
            dash = true;
        }
    if (dash) {
        for (uint64_t i = 0; i < b; i++) {
            if (p[i] >= 0x80 || count >= cap) return 0;
            out[count++] = p[i];
        }
    }
    uint32_t nn = INITIAL_N, i = 0, bias = INITIAL_BIAS;
    // If the only hyphen stands at the front there is no literal part; reading starts at that
    // hyphen and char_digit refuses it.
    uint64_t in = dash && b > 0 ? b + 1 : 0;
    while (in < n) {
        uint32_t oldi = i, w = 1;
        for (uint32_t k = BASE;; k += BASE) {
            if (in >= n) return 0;
            int32_t d = char_digit(p[in++]);
            if (d < 0) return 0;
            if (uint32_t(d) > (MAXINT - i) / w) return 0;
            i += uint32_t(d) * w;
            uint32_t t = schwelle(k, bias);
            if (uint32_t(d) < t) break;
            if (w > MAXINT / (BASE - t)) return 0;
            w *= BASE - t;
        }
        uint32_t len1 = uint32_t(count + 1);
        bias = adapt(i - oldi, len1, oldi == 0);
        // i carries code point and position together. For "bcher-kva" i is 745 and len1 is 6: the
        // code point rises by 124 to 252 and the position is 745 % 6 = 1.
        if (i / len1 > MAXINT - nn) return 0;
        nn += i / len1;
        i %= len1;
        if (nn > 0x10FFFF || (nn >= 0xD800 && nn <= 0xDFFF)) return 0;
        if (count >= cap) return 0;
        for (uint64_t k = count; k > i; k--) out[k] = out[k - 1];
        out[i] = nn;
        count++;
        // Steps past the inserted entry, so a following delta of 0 puts the same code point right
        // behind it.
        i++;
    }
    return 1;
}

// Note that end comes before start in the parameters. On a refusal the bytes already pushed stay
// in out.
int ascii_label(Buf& out, uint64_t end, uint64_t start, const uint8_t* p) {
    uint64_t len = end - start;
    if (len < 1 || len > LABEL_MAX) return 0;
    for (uint64_t i = start; i < end; i++) {
        uint8_t c = lower_ascii(p[i]);
        if (!(is_ascii_letter(c) || is_ascii_digit(c) || c == '-' || c == '_')) return 0;
        mem::buf_push(out, c);
    }
    return 1;
}

int ein_label(const uint8_t* ucd, uint32_t* cps, uint64_t count, Buf& out) {
    if (count == 0) return 0;
    bool all_ascii = true;
    for (uint64_t i = 0; i < count; i++) {
        uint32_t c = cps[i];
        if (c < 0x80) {
            c = lower_ascii(uint8_t(c));
            if (!(is_ascii_letter(uint8_t(c)) || is_ascii_digit(uint8_t(c)) || c == '-' || c == '_')) return 0;
        } else {
            c = ucd::ucd_to_lower(ucd, c);
            if (!ucd::ucd_is_id_continue(ucd, c)) return 0;
        }
        cps[i] = c;
        // Tested after the mapping because lower-casing can lead into ASCII: Unicode lowers U+212A
        // to a plain k, which needs no "xn--".
        if (c >= 0x80) all_ascii = false;
    }
    if (all_ascii) {
        if (count > LABEL_MAX) return 0;
        for (uint64_t i = 0; i < count; i++) mem::buf_push(out, uint8_t(cps[i]));
        return 1;
    }
    Buf enc;
    mem::buf_init(enc);
    int ok = punycode_encode(cps, count, enc) && enc.len <= PUNY_MAX;
    if (ok) {
        mem::buf_append(out, "xn--", 4);
        mem::buf_append(out, enc.ptr, enc.len);
    }
    mem::buf_free(enc);
    return ok;
}

int ascii_kurz(const uint8_t* p, uint64_t n, uint8_t* out, uint64_t& len) {
    len = 0;
    if (n == 0) return 0;
    for (uint64_t i = 0; i < n; i++)
        if (p[i] >= 0x80) return -1;
    uint64_t end = n;
    if (p[end - 1] == '.') end--;  // one trailing dot is dropped
    if (end > NAME_BYTES) return 0;
    uint64_t label = 0;
    // i runs up to end itself so that the last label is checked like the others. "a..b" fails at
    // the second dot, where label is 0. One byte read writes at most one, so the limit on end also
    // bounds len.
    for (uint64_t i = 0; i <= end; i++) {
        if (i == end || p[i] == '.') {
            if (label < 1 || label > LABEL_MAX) return 0;
            if (i < end) out[len++] = '.';
            label = 0;
            continue;
        }
        uint8_t c = lower_ascii(p[i]);
        if (!(is_ascii_letter(c) || is_ascii_digit(c) || c == '-' || c == '_')) return 0;
        out[len++] = c;
        label++;
    }
    return len >= 1 ? 1 : 0;
}

int to_ascii(const uint8_t* p, uint64_t n, Buf& out) {
    out.len = 0;
    uint8_t area[NAME_BYTES + 1];
    uint64_t len = 0;
    int r = ascii_kurz(p, n, area, len);
    if (r < 0) return to_ascii_uni(p, n, out);
    if (r == 0) return 0;
    mem::buf_append(out, area, len);
    return out.len == len ? 1 : 0;
}

// On 0, out may still hold labels already written; its content counts only after 1.
int to_ascii_uni(const uint8_t* p, uint64_t n, Buf& out) {
    out.len = 0;
    uint8_t* ucd = ucd::ucd_map();  // null: every code point beyond ASCII is refused
    uint32_t label[LABEL_CPS];
    uint64_t count = 0;
    bool labels = false;  // a label has been written
    int ok = 1;
    uint64_t pos = 0;
    while (ok) {
        uint32_t cp = 0;
        uint8_t valid = 1;
        bool at_end = pos >= n;
        if (!at_end) {
            pos = utf8_next(p, n, pos, cp, valid);
            if (!valid) {
                ok = 0;
                break;
            }
        }
        if (at_end || ist_punkt(cp)) {
            // "a." thus gives "a", while "." and empty input are refused below because no label
            // came before.
            if (at_end && count == 0 && labels) break;  // a separator at the very end
            if (count == 0) {
                ok = 0;
                break;
            }
            if (labels) mem::buf_push(out, '.');
            if (!ein_label(ucd, label, count, out) || out.len > NAME_BYTES) {
                ok = 0;
                break;
            }
            labels = true;
            count = 0;
            if (at_end) break;
            continue;
        }
        if (count >= LABEL_CPS) {
            ok = 0;
            break;
        }
        label[count++] = cp;
    }
    ucd::ucd_free(ucd);
    return ok && out.len >= 1 && out.len <= NAME_BYTES ? 1 : 0;
}

uint64_t* skripte_map() {
    auto* t = static_cast<uint64_t*>(mem::heap_alloc(idna_skripte::BYTES));
    if (t) idna_skripte::lade(t);
    return t;
}

void skripte_free(uint64_t* t) { mem::heap_free(t, idna_skripte::BYTES); }

// An entry packs its first code point in bits 0 to 20, the span in 21 to 41 and the script in 42
// to 49. The search needs entries in rising order of first; 0 means no table or no entry covering
// cp.
uint32_t script_of(const uint64_t* t, uint32_t cp) {
    if (t == nullptr) return 0;
    uint32_t lo = 0, hi = idna_skripte::ANZAHL;
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        uint32_t first = uint32_t(t[mid] & 0x1FFFFF);
        if (first <= cp)
            lo = mid + 1;
        else
            hi = mid;
    }
    // lo now counts the entries starting at or below cp, so the candidate is the one before it. An
    // entry with first 0x61 and span 0x19 covers 0x61 to 0x7A.
    if (lo == 0) return 0;
    uint64_t e = t[lo - 1];
    uint32_t first = uint32_t(e & 0x1FFFFF), span = uint32_t(e >> 21 & 0x1FFFFF);
    return cp - first <= span ? uint32_t(e >> 42 & 0xFF) : 0;
}

int label_display_ok(const uint64_t* skripte, const uint8_t* ucd, const uint8_t* p, uint64_t start, uint64_t end) {
    using namespace idna_skripte;
    if (!hat_vorsilbe(p, start, end)) return 1;
    uint32_t cps[LABEL_CPS];
    uint64_t count = 0;
    if (!punycode_decode(p + start + 4, end - start - 4, LABEL_CPS, cps, count) || count == 0) return 0;
    uint32_t cat0 = ucd::ucd_category(ucd, cps[0]);
    if (cat0 == unicode_tables::GC_MN || cat0 == unicode_tables::GC_MC || cat0 == unicode_tables::GC_ME) return 0;
    uint32_t seen[SCRIPTS_MAX];
    uint32_t nseen = 0, digit_script = 0;
    for (uint64_t i = 0; i < count; i++) {
        uint32_t s = script_of(skripte, cps[i]);
        if (s == SK_NONE) return 0;
        // Digits are compared before Common is skipped below, because digits can themselves belong
        // to Common.
        if (ucd::ucd_category(ucd, cps[i]) == unicode_tables::GC_ND) {
            if (digit_script == 0)
                digit_script = s;
            else if (digit_script != s)
                return 0;
        }
        if (s == SK_COMMON || s == SK_INHERITED) continue;
        bool known = false;
        for (uint32_t k = 0; k < nseen; k++) known = known || seen[k] == s;
        if (known) continue;
        if (nseen >= SCRIPTS_MAX) return 0;
        seen[nseen++] = s;
    }
    if (nseen <= 1) return 1;
    bool han = false, kana = false, hangul = false, bopo = false;
    for (uint32_t k = 0; k < nseen; k++) {
        switch (seen[k]) {
        case SK_LATIN: break;
        case SK_HAN: han = true; break;
        case SK_HIRAGANA:
        case SK_KATAKANA: kana = true; break;
        case SK_HANGUL: hangul = true; break;
        case SK_BOPOMOFO: bopo = true; break;
        default: return 0;
        }
    }
    // Mixed scripts pass only as Han with exactly one of kana, Hangul or Bopomofo; Latin may join,
    // and Hiragana and Katakana count as one.
    if (!han) return 0;
    if (kana && !hangul && !bopo) return 1;
    if (bopo && !kana && !hangul) return 1;
    if (hangul && !kana && !bopo) return 1;
    return 0;
}

namespace {

// Spares display_ok loading both tables for a name without Punycode labels.
bool has_punycode_label(const uint8_t* p, uint64_t n) {
    uint64_t s = 0;
    for (uint64_t i = 0; i <= n; i++) {
        if (i < n && p[i] != '.') continue;
        if (hat_vorsilbe(p, s, i)) return true;
        s = i + 1;
    }
    return false;
}

}  // namespace

int display_ok(const uint8_t* p, uint64_t n) {
    if (!has_punycode_label(p, n)) return 1;
    uint64_t* sk = skripte_map();
    uint8_t* ucd = ucd::ucd_map();
    int ok = 1;
    uint64_t s = 0;
    for (uint64_t i = 0; i <= n && ok; i++) {
        if (i < n && p[i] != '.') continue;
        ok = label_display_ok(sk, ucd, p, s, i);
        s = i + 1;
    }
    ucd::ucd_free(ucd);
    skripte_free(sk);
    return ok;
}

// Appends to out without clearing it, unlike to_ascii. One refused label keeps the whole name as
// it came, trailing dot included; on success that dot is dropped.
int to_unicode(const uint8_t* p, uint64_t n, Buf& out) {
    if (!display_ok(p, n)) {
        mem::buf_append(out, p, n);
        return 0;
    }
    uint64_t end = n > 0 && p[n - 1] == '.' ? n - 1 : n;
    uint64_t s = 0;
    for (uint64_t i = 0; i <= end; i++) {
        if (i < end && p[i] != '.') continue;
        if (s > 0) mem::buf_push(out, '.');
        uint32_t cps[LABEL_CPS];
        uint64_t count = 0;
        // display_ok has already decoded every prefixed label once, so the other branch serves the
        // ordinary ones.
        if (hat_vorsilbe(p, s, i) && punycode_decode(p + s + 4, i - s - 4, LABEL_CPS, cps, count)) {
            for (uint64_t k = 0; k < count; k++) utf8_push(out, cps[k]);
        } else {
            mem::buf_append(out, p + s, i - s);
        }
        s = i + 1;
    }
    return 1;
}

}  // namespace idna

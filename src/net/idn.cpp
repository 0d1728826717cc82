/*
 * Decides how a host name is shown: labels in Punycode are decoded to UTF-8 only when label_check
 * finds no objection, otherwise they stay as they came. host_display splits at the dots and hands
 * each label to label_display, which runs punycode_decode, then label_check, then push_utf8. The
 * check goes by script, digit system and the look-alike table. The first reason other than IdnOk
 * is returned, and idn_reason turns it into text. The functions keep no state between calls.
 */
#include "net/idn.h"

namespace idn {

namespace {

// The parameter values of Punycode, RFC 3492; with others the decoder would no longer agree with
// encoders.
constexpr uint32_t BASE = 36, TMIN = 1, TMAX = 26, SKEW = 38, DAMP = 700, INITIAL_BIAS = 72, INITIAL_N = 128;

// The 67 Cyrillic and Greek letters that read as Latin ones, sorted.
constexpr uint32_t LOOKALIKES[] = {
    0x0391, 0x0392, 0x0395, 0x0396, 0x0397, 0x0399, 0x039A, 0x039C, 0x039D, 0x039F, 0x03A1, 0x03A4,
    0x03A5, 0x03A7, 0x03B1, 0x03B5, 0x03B9, 0x03BA, 0x03BD, 0x03BF, 0x03C1, 0x03C4, 0x03C5, 0x03E8,
    0x0410, 0x0412, 0x0415, 0x041A, 0x041C, 0x041D, 0x041E, 0x0420, 0x0421, 0x0422, 0x0423, 0x0425,
    0x0430, 0x0432, 0x0433, 0x0435, 0x0438, 0x043A, 0x043C, 0x043D, 0x043E, 0x0440, 0x0441, 0x0442,
    0x0443, 0x0445, 0x0446, 0x0449, 0x044A, 0x044D, 0x0450, 0x0451, 0x0455, 0x0456, 0x0458, 0x045F,
    0x0491, 0x04A3, 0x04C0, 0x04CF, 0x04F9, 0x04FB, 0x0501,
};
static_assert(sizeof LOOKALIKES / sizeof LOOKALIKES[0] == 67);

// Indexed directly by the reason code, so the order has to follow the values of the Idn constants.
const char* const REASONS[] = {
    "unbedenklich",
    "kein Punycode",
    "gemischte Schriftsysteme in einer Marke -- als Punycode gezeigt",
    "ganz in einer fremden Schrift, aber lateinisch lesbar -- als Punycode gezeigt",
    "Ziffern aus zwei Zahlsystemen -- als Punycode gezeigt",
    "unsichtbare oder trennerartige Zeichen -- als Punycode gezeigt",
    "zu lang",
    "kaputte Punycode-Kodierung",
};

uint32_t schwelle(uint32_t k, uint32_t bias) {
    // Clamps k - bias to 1..26: with bias 72, k of 36 or 72 gives 1 and 108 gives 26. This test
    // also keeps the subtraction below from wrapping.
    if (k <= bias) return TMIN;
    if (k >= bias + TMAX) return TMAX;
    return k - bias;
}

}  // namespace

uint32_t script_of(uint32_t cp) {
    if (cp < 0x80) return ((cp | 0x20) >= 'a' && (cp | 0x20) <= 'z') ? S_LATIN : S_NEUTRAL;
    if (cp >= 0x3000 && cp <= 0x303F) return S_NEUTRAL;
    if ((cp >= 0xC0 && cp <= 0x2AF) || (cp >= 0x1E00 && cp <= 0x1EFF)) return S_LATIN;
    if (cp >= 0x400 && cp <= 0x52F) return S_CYRILLIC;
    if ((cp >= 0x370 && cp <= 0x3FF) || (cp >= 0x1F00 && cp <= 0x1FFF)) return S_GREEK;
    if ((cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF)) return S_HAN;
    if (cp >= 0x3040 && cp <= 0x30FF) return S_KANA;
    if ((cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0xAC00 && cp <= 0xD7AF)) return S_HANGUL;
    if (cp >= 0x600 && cp <= 0x6FF) return S_ARABIC;
    if (cp >= 0x590 && cp <= 0x5FF) return S_HEBREW;
    return S_OTHER;
}

int code_is_confusable_latin(uint32_t cp) {
    uint32_t lo = 0, hi = sizeof LOOKALIKES / sizeof LOOKALIKES[0];
    // Halves the range from lo up to but not including hi, which works only while LOOKALIKES stays
    // sorted.
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        if (LOOKALIKES[mid] == cp) return 1;
        if (LOOKALIKES[mid] < cp)
            lo = mid + 1;
        else
            hi = mid;
    }
    return 0;
}

// Includes characters that can pass for a dot or slash, such as 0x3002, 0xFF0E and 0xFF0F, and
// would blur where a label ends.
int code_is_dangerous(uint32_t cp) {
    return cp == 0xA0 || cp == 0xAD || cp == 0x387 || (cp >= 0x2000 && cp <= 0x2BFF) || (cp >= 0x2E00 && cp <= 0x2E7F) ||
                   cp == 0x3000 || cp == 0x3002 || (cp >= 0xE000 && cp <= 0xF8FF) || (cp >= 0xFE00 && cp <= 0xFE0F) ||
                   cp == 0xFEFF || cp == 0xFF0E || cp == 0xFF0F || cp == 0xFF61 || (cp >= 0x1F000 && cp <= 0x1FAFF) ||
                   cp >= 0xF0000
               ? 1
               : 0;
}

uint32_t digit_system(uint32_t cp) {
    // The numbers only tell the systems apart; 0 is kept for no digit, which label_check relies
    // on.
    if (cp >= '0' && cp <= '9') return 1;
    if (cp >= 0x660 && cp <= 0x669) return 2;
    if (cp >= 0x6F0 && cp <= 0x6F9) return 3;
    if (cp >= 0x966 && cp <= 0x96F) return 4;
    if (cp >= 0xE50 && cp <= 0xE59) return 5;
    if (cp >= 0xFF10 && cp <= 0xFF19) return 6;
    return 0;
}

void push_utf8(uint32_t cp, Buf& out) {
    if (cp < 0x80) {
        mem::buf_push(out, uint8_t(cp));
    } else if (cp < 0x800) {
        mem::buf_push(out, uint8_t(0xC0 | cp >> 6));
        mem::buf_push(out, uint8_t(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        mem::buf_push(out, uint8_t(0xE0 | cp >> 12));
        mem::buf_push(out, uint8_t(0x80 | (cp >> 6 & 0x3F)));
        mem::buf_push(out, uint8_t(0x80 | (cp & 0x3F)));
    } else {
        mem::buf_push(out, uint8_t(0xF0 | cp >> 18));
        mem::buf_push(out, uint8_t(0x80 | (cp >> 12 & 0x3F)));
        mem::buf_push(out, uint8_t(0x80 | (cp >> 6 & 0x3F)));
        mem::buf_push(out, uint8_t(0x80 | (cp & 0x3F)));
    }
}

uint32_t digit_value(uint8_t c) {
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= '0' && c <= '9') return c - '0' + 26;
    // Equal to BASE, so the decoder's d >= BASE test catches bytes that are no digit.
    return 36;
}

// Sets the bias for the next number from the size of the last one. The first delta is damped by
// 700: 745 becomes 1, and the bias 36 * 1 / 39 = 0. The loop's limit is 35 * 26 / 2 = 455.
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

// Text before the last '-' is copied; the rest holds numbers that say which code point to insert
// and where. "bcher-kva" copies five letters, then k, v, a (10, 21, 0) give i = 10 + 21 * 35 =
// 745. With six possible places, 745 / 6 = 124 makes 128 + 124 = 252, and 745 % 6 = 1 puts it
// after the b: "bücher".
int64_t punycode_decode(const uint8_t* p, uint64_t n, uint32_t out[LABEL_CPS]) {
    uint64_t count = 0, start = 0;
    bool dash = false;
    uint64_t last = 0;
    for (uint64_t i = 0; i < n; i++)
        if (p[i] == '-') {
            last = i;
            dash = true;
        }
    if (dash) {
        if (last > LABEL_CPS) return -1;
        for (uint64_t i = 0; i < last; i++) {
            if (p[i] >= 0x80) return -1;
            out[count++] = p[i];
        }
        start = last + 1;
    }
    if (start >= n) return -1;  // nothing after the last '-', or an empty text
    uint32_t nn = INITIAL_N, i = 0, bias = INITIAL_BIAS;
    uint64_t in = start;
    while (in < n) {
        uint32_t oldi = i, w = 1;
        for (uint32_t k = BASE;; k += BASE) {
            if (in >= n) return -1;
            uint32_t d = digit_value(p[in++]);
            if (d >= BASE) return -1;
            // Tested before the sum is formed, which would otherwise wrap in 32 bits and yield a
            // wrong code point instead of an error.
            if (uint64_t(d) * w > 0xFFFFFFFFull - i) return -1;
            i += d * w;
            uint32_t t = schwelle(k, bias);
            if (d < t) break;
            if (uint64_t(w) * (BASE - t) > 0xFFFFFFFFull) return -1;
            w *= BASE - t;
        }
        uint32_t len1 = uint32_t(count + 1);
        bias = adapt(i - oldi, len1, oldi == 0);
        if (i / len1 > 0xFFFFFFFFu - nn) return -1;
        nn += i / len1;
        i %= len1;
        if (nn > 0x10FFFF) return -1;
        // Guards the shift below, which needs one free slot in out.
        if (count >= LABEL_CPS) return -1;
        for (uint64_t k = count; k > i; k--) out[k] = out[k - 1];
        out[i] = nn;
        count++;
        i++;
    }
    return int64_t(count);
}

uint32_t label_check(const uint32_t* cps, uint64_t count) {
    if (count == 0) return IdnOk;
    if (count > LABEL_CPS) return IdnTooLong;
    uint32_t first_digits = 0;
    uint32_t seen = 0;  // bit per coarse script
    bool lettered = false, all_lookalike = true;
    for (uint64_t i = 0; i < count; i++) {
        uint32_t cp = cps[i];
        if (code_is_dangerous(cp)) return IdnDangerous;
        uint32_t ds = digit_system(cp);
        if (ds) {
            if (first_digits == 0)
                first_digits = ds;
            else if (ds != first_digits)
                return IdnMixedDigits;
        }
        uint32_t s = script_of(cp);
        seen |= 1u << s;
        if (s != S_NEUTRAL) {
            lettered = true;
            // Neutral characters are left out, so a digit or hyphen does not hide a word made up
            // of look-alikes.
            all_lookalike = all_lookalike && code_is_confusable_latin(cp);
        }
    }
    auto has = [&](uint32_t s) { return (seen >> s & 1) != 0; };
    bool L = has(S_LATIN), C = has(S_CYRILLIC), G = has(S_GREEK), H = has(S_HAN), K = has(S_KANA),
         Hg = has(S_HANGUL), A = has(S_ARABIC), He = has(S_HEBREW), O = has(S_OTHER);
    // Latin, Cyrillic and Greek exclude each other, while Latin beside Han, Kana or Hangul is let
    // through, as Japanese and Korean names mix them.
    if ((L && C) || (L && G) || (C && G)) return IdnMixedScripts;
    if ((C || G) && (H || K || Hg)) return IdnMixedScripts;
    if (A && (L || C || G || H)) return IdnMixedScripts;
    if (He && (L || C || G || H)) return IdnMixedScripts;
    if (O && (L || C || G)) return IdnMixedScripts;
    if (lettered && all_lookalike && (C || G)) return IdnForeignLookalike;
    return IdnOk;
}

int label_is_ace(const uint8_t* label, uint64_t n) {
    // The length test guards the four reads and asks for at least one byte after the prefix.
    return n >= 5 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' && label[2] == '-' && label[3] == '-' ? 1 : 0;
}

uint32_t label_display(const uint8_t* label, uint64_t n, Buf& out) {
    if (!label_is_ace(label, n)) {
        mem::buf_append(out, label, n);
        return IdnOk;
    }
    uint32_t cps[LABEL_CPS];
    // Decoded into cps first, so that a failure leaves nothing half-written in out.
    int64_t count = punycode_decode(label + 4, n - 4, cps);
    if (count < 0) {
        mem::buf_append(out, label, n);
        return IdnBroken;
    }
    uint32_t reason = label_check(cps, uint64_t(count));
    if (reason != IdnOk) {
        mem::buf_append(out, label, n);
        return reason;
    }
    for (int64_t i = 0; i < count; i++) push_utf8(cps[i], out);
    return IdnOk;
}

uint32_t host_display(const uint8_t* host, uint64_t n, Buf& out) {
    uint32_t first = IdnOk;
    uint64_t s = 0;
    // Runs to i == n to flush the last label. Empty labels and their dots are kept: "a..b" comes
    // out the same.
    for (uint64_t i = 0; i <= n && n > 0; i++) {
        if (i < n && host[i] != '.') continue;
        if (i > s) {
            uint32_t r = label_display(host + s, i - s, out);
            if (first == IdnOk) first = r;
        }
        if (i < n) mem::buf_push(out, '.');
        s = i + 1;
    }
    return first;
}

uint32_t host_check(const uint8_t* host, uint64_t n) {
    Buf scratch;
    mem::buf_init(scratch);
    // Runs the display path and throws the text away, so both give the same verdict.
    uint32_t r = host_display(host, n, scratch);
    mem::buf_free(scratch);
    return r;
}

void idn_reason(uint32_t reason, Buf& out) {
    // Codes from 8 up fall back to the IdnBroken text, which keeps the index inside the table.
    const char* t = REASONS[reason < 8 ? reason : IdnBroken];
    uint64_t n = 0;
    while (t[n]) n++;
    mem::buf_append(out, t, n);
}

}  // namespace idn

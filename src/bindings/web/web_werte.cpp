// The text of computed values: numbers with at most two decimals, the calc() text of a length
// with a pixel and a percentage share, colours in the rgb() and rgba() forms, and the keywords of
// display, position and visibility. Values are composed in the WebState's byte scratch buffer,
// which keeps its capacity from value to value.
#include "bindings/web/web.h"
#include "css/cascade_style.h"

namespace webjs {

namespace {

// Beyond this magnitude the whole number would not fit a signed 64-bit word; the computed style
// never holds such a number, but a clamp keeps the writer defined for any input.
constexpr double NUM_MAX = 9.0e18;

// Appends up to the terminator, so it suits literals only; buf_lit takes a counted length instead.
void lit(Buf& b, const char* s) {
    while (*s) mem::buf_push(b, uint8_t(*s++));
}

// Only the low byte is used, which lets color_into pass shifted colours without masking them.
void push_u8(Buf& b, uint32_t v) { mem::buf_push_dec(b, v & 0xFF); }

}  // namespace

void buf_lit(WebState& w, const char* bytes, uint64_t n) { mem::buf_append(w.bytes, bytes, n); }

// Appends to the buffer without clearing it, so values can be composed from several parts.
void num_write(WebState& w, double v) {
    Buf& b = w.bytes;
    // NaN is the only value unequal to itself. It has to go before the casts below, which are
    // undefined for it.
    if (v != v) v = 0;  // not a number
    if (v < 0) {
        mem::buf_push(b, '-');
        v = -v;
    }
    if (v > NUM_MAX) v = NUM_MAX;
    const int64_t n = int64_t(v);
    // The fraction in hundredths, rounded half up. For 2.999 it reaches 100, so the next branch
    // carries into the whole part and writes 3.
    const int64_t f = int64_t((v - double(n)) * 100 + 0.5);
    if (f >= 100) {
        mem::buf_push_dec(b, uint64_t(n) + 1);
        return;
    }
    mem::buf_push_dec(b, uint64_t(n));
    if (f <= 0) return;
    mem::buf_push(b, '.');
    // The tens digit is written even when it is 0, the ones digit only when it is not: 1.05 gives
    // ".05" and 1.5 gives ".5".
    mem::buf_push(b, uint8_t('0' + f / 10));
    if (f % 10) mem::buf_push(b, uint8_t('0' + f % 10));
}

// A unit other than the two known ones writes the bare number.
void num_into(WebState& w, uint32_t unit, double v) {
    num_write(w, v);
    if (unit == UNIT_SEL_PX) lit(w.bytes, "px");
    else if (unit == UNIT_SEL_PCT) lit(w.bytes, "%");
}

// The buffer has to hold ASCII only. It is not cleared here, so the next composer must do that
// itself.
Result<uint64_t> bytes_js(WebState& w, Realm* realm) {
    Result<val::JsStr*> s = val::str_from_ascii(realm, w.bytes.ptr, w.bytes.len);
    if (!s.ok() || !s.value) return {STATUS_NO_MEMORY, 0};
    return {STATUS_OK, val::as_value(s.value)};
}

Result<uint64_t> num_text(WebState& w, Realm* realm, uint32_t unit, double v) {
    mem::buf_clear(w.bytes);
    num_into(w, unit, v);
    return bytes_js(w, realm);
}

void calc_into(WebState& w, double px, double pct) {
    // The percentage is tested first, so a value with both shares zero reads "0px" and not "0%".
    if (pct == 0) {
        num_into(w, UNIT_SEL_PX, px);
        return;
    }
    if (px == 0) {
        num_into(w, UNIT_SEL_PCT, pct);
        return;
    }
    lit(w.bytes, "calc(");
    num_into(w, UNIT_SEL_PX, px);
    // The sign moves into the operator: 10 and -50 give "calc(10px - 50%)".
    if (pct < 0) {
        lit(w.bytes, " - ");
        num_into(w, UNIT_SEL_PCT, -pct);
    } else {
        lit(w.bytes, " + ");
        num_into(w, UNIT_SEL_PCT, pct);
    }
    mem::buf_push(w.bytes, ')');
}

Result<uint64_t> calc_text(WebState& w, Realm* realm, double px, double pct) {
    mem::buf_clear(w.bytes);
    calc_into(w, px, pct);
    return bytes_js(w, realm);
}

// Finds the shortest decimal, in thousandths, that still rounds back to the same alpha byte. For
// 128 the tenths already do: 500 gives (127500 + 500) / 1000 = 128. For 127 both rounded
// candidates are 500 and lead back to 128, so 498 stays.
uint32_t alpha_milli(uint32_t alpha) {
    const uint32_t t = (alpha * 1000 + 127) / 255;
    const uint32_t t1 = ((t + 50) / 100) * 100;
    if ((t1 * 255 + 500) / 1000 == alpha) return t1;
    const uint32_t t2 = ((t + 5) / 10) * 10;
    if ((t2 * 255 + 500) / 1000 == alpha) return t2;
    return t;
}

void color_into(WebState& w, uint32_t argb) {
    Buf& b = w.bytes;
    const uint32_t a = argb >> 24;
    // An opaque colour uses the short form without an alpha share.
    lit(b, a == 255 ? "rgb(" : "rgba(");
    push_u8(b, argb >> 16);
    lit(b, ", ");
    push_u8(b, argb >> 8);
    lit(b, ", ");
    push_u8(b, argb);
    if (a != 255) {
        lit(b, ", ");
        const uint32_t v = alpha_milli(a);
        mem::buf_push_dec(b, v / 1000);
        const uint32_t r = v % 1000;
        // Trailing zeros are left out while leading ones stay: 500 reads "0.5", 10 reads "0.01"
        // and 498 reads "0.498". A zero rest writes no point at all.
        if (r) {
            mem::buf_push(b, '.');
            mem::buf_push(b, uint8_t('0' + r / 100));
            if (r % 100) mem::buf_push(b, uint8_t('0' + (r / 10) % 10));
            if (r % 10) mem::buf_push(b, uint8_t('0' + r % 10));
        }
    }
    mem::buf_push(b, ')');
}

Result<uint64_t> color_text(WebState& w, Realm* realm, uint32_t argb) {
    mem::buf_clear(w.bytes);
    color_into(w, argb);
    return bytes_js(w, realm);
}

// The code is the index into the table, so the order of the words must match the display codes
// that Style holds. A code past the end reads as "inline".
const char* disp_word(uint32_t code) {
    static const char* const D[] = {"inline",    "block",      "inline-block", "none",
                                    "list-item", "flex",       "inline-flex",  "grid",
                                    "table",     "table-row",  "table-cell",   "inline-table"};
    return code < sizeof(D) / sizeof(D[0]) ? D[code] : "inline";
}

// Code 0 and unknown codes share the initial value "static"; vis_word treats "visible" the same
// way.
const char* pos_word(uint32_t code) {
    switch (code) {
        case 1: return "relative";
        case 2: return "absolute";
        case 3: return "fixed";
        case 4: return "sticky";
        default: return "static";
    }
}

const char* vis_word(uint32_t code) {
    switch (code) {
        case 1: return "hidden";
        case 2: return "collapse";
        default: return "visible";
    }
}

Result<uint64_t> word_js(Realm* realm, const char* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return domjs::ascii_js(realm, s, n);
}

Result<uint64_t> disp_text(Realm* realm, uint32_t code) { return word_js(realm, disp_word(code)); }
Result<uint64_t> pos_text(Realm* realm, uint32_t code) { return word_js(realm, pos_word(code)); }

// A slot that is not one of the three keyword properties gives the empty string, not an error.
Result<uint64_t> cs_keyword(Realm* realm, uint64_t slot, const Style& s) {
    switch (slot) {
        case CS_DISPLAY: return disp_text(realm, s.display);
        case CS_POSITION: return pos_text(realm, s.position);
        case CS_VISIBILITY: return word_js(realm, vis_word(s.visibility));
        default: return word_js(realm, "");
    }
}

}  // namespace webjs

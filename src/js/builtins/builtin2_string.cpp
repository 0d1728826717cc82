// String extras: String.fromCodePoint and String.raw, and on String.prototype trimStart/trimEnd,
// localeCompare, the locale case mappings, normalize, isWellFormed/toWellFormed, the iterator and
// the HTML methods (Annex B.2.2). No locale data: the locale members behave as the plain ones.
#include "js/builtins/builtin2.h"
#include "js/front/ucd.h"

namespace builtin2 {

using val::JsStr;

namespace {

// string2_fn is the entry: it serves the two static members from their arguments, and for the
// others converts the receiver to a string once and passes that on. Results are built in a fresh
// string through str_put, str_put_str and str_put_ascii, which check the length limit and report a
// thrown RangeError as value 0 beside the status, so callers test both. Strings are sequences of
// 16-bit units, and the code that works by code point joins and splits surrogate pairs itself.
// Long loops call loop_step and give up with undefined when it returns false.
constexpr uint64_t ID_FROM_CODE_POINT = 2400;
constexpr uint64_t ID_RAW = 2401;
constexpr uint64_t ID_TRIM_START = 2402;
constexpr uint64_t ID_TRIM_END = 2403;
constexpr uint64_t ID_LOCALE_COMPARE = 2404;
constexpr uint64_t ID_TO_LOCALE_UPPER = 2405;
constexpr uint64_t ID_TO_LOCALE_LOWER = 2406;
constexpr uint64_t ID_NORMALIZE = 2407;
constexpr uint64_t ID_IS_WELL_FORMED = 2408;
constexpr uint64_t ID_TO_WELL_FORMED = 2409;
constexpr uint64_t ID_ITERATOR = 2410;
constexpr uint64_t ID_HTML_FIRST = 2420;
// Must equal the number of table rows: string2_fn accepts the ids 2420 to 2432 and uses the
// distance from the first as the row index.
constexpr uint64_t HTML_COUNT = 13;
constexpr uint64_t KIND_STRING = 3;            // iterator kind of a string walk
constexpr uint64_t SLOT_STRING_ITERATOR = 26;  // prototype-table slot of %StringIteratorPrototype%

constexpr char MSG_TOO_LONG[] = "Invalid string length";  // 21

// Tag name (7 bytes) and attribute name (6 bytes), blank-padded, per HTML method.
constexpr char HTML_TABLE[HTML_COUNT][14] = {
    "a      name  ", "big          ", "blink        ", "b            ", "tt           ",
    "font   color ", "font   size  ", "i            ", "a      href  ", "small        ",
    "strike       ", "sub          ", "sup          ",
};

Result<uint64_t> undef(Realm* realm, uint32_t status) { return {status, val::realm_undefined(realm)}; }

// The first unit of a surrogate pair lies in this range and the second in the range of is_low; a
// unit of either kind without its partner is a lone surrogate.
bool is_high(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Arguments are converted and appended one after the other, so an invalid third argument throws
// after the first two conversions have already run.
Result<uint64_t> from_code_point(Realm* realm, Args* args) {
    Result<JsStr*> out = val::str_new(realm);
    if (!out.ok()) return undef(realm, out.status);
    const uint64_t n = nargs(args);
    for (uint64_t i = 0; i < n; i++) {
        if (!loop_step(realm, i)) return undef(realm, STATUS_OK);
        Result<double> d = num_arg(realm, args, i);
        if (!d.ok()) return undef(realm, d.status);
        if (thrown(realm)) return undef(realm, STATUS_OK);
        double x = d.value;
        // The negated range test also catches NaN and runs before the cast, which would be
        // undefined for values out of range. The cast back finds fractions: 3.5 becomes 3, which
        // differs. Surrogate values such as 0xD800 are accepted.
        if (!(x >= 0.0 && x <= 1114111.0) || double(uint32_t(x)) != x)
            return range_err(realm, "not a valid Unicode code point value", 36);
        uint32_t cp = uint32_t(x);
        Result<uint8_t> p{STATUS_OK, 1};
        if (cp < 0x10000) {
            p = str_put(realm, out.value, cp);
        } else {
            // Splits into a pair: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give
            // 0xD83D and whose low ten bits 0x200 give 0xDE00.
            p = str_put(realm, out.value, 0xD800 + ((cp - 0x10000) >> 10));
            if (p.ok() && p.value) p = str_put(realm, out.value, 0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
        // Value 0 means that the RangeError for the length is already pending, so the status alone
        // would not show the failure.
        if (!p.ok() || p.value == 0) return undef(realm, p.status);
    }
    return {STATUS_OK, val::as_value(out.value)};
}

// Joins the raw segments with the substitutions between them: segments "a" and "b" with the
// substitution 1 give "a1b". A length of 0 gives the empty string.
Result<uint64_t> raw(Realm* realm, Args* args) {
    uint64_t cooked = arg(realm, args, 0);
    Result<uint64_t> k = key_ascii(realm, "raw", 3);
    if (!k.ok()) return undef(realm, k.status);
    Result<uint64_t> r = interp::get_prop(realm, cooked, k.value);
    if (!r.ok()) return undef(realm, r.status);
    if (thrown(realm)) return undef(realm, STATUS_OK);
    uint64_t raw_v = r.value;
    Result<uint64_t> n = alen(realm, raw_v);
    if (!n.ok()) return undef(realm, n.status);
    if (thrown(realm)) return undef(realm, STATUS_OK);
    Result<JsStr*> out = val::str_new(realm);
    if (!out.ok()) return undef(realm, out.status);
    const uint64_t count = nargs(args);
    for (uint64_t i = 0; i < n.value; i++) {
        if (!loop_step(realm, i)) return undef(realm, STATUS_OK);
        Result<uint64_t> e = aget(realm, raw_v, i);
        if (!e.ok()) return undef(realm, e.status);
        if (thrown(realm)) return undef(realm, STATUS_OK);
        Result<uint64_t> s = interp::to_string(realm, e.value);
        if (!s.ok()) return undef(realm, s.status);
        if (thrown(realm)) return undef(realm, STATUS_OK);
        Result<uint8_t> p = str_put_str(realm, out.value, s.value);
        if (!p.ok() || p.value == 0) return undef(realm, p.status);
        // Argument 0 is the template object, so the substitution after segment i is argument i +
        // 1. None follows the last segment, and one that was not passed adds nothing, not the text
        // "undefined".
        if (i + 1 < n.value && count > i + 1) {
            s = interp::to_string(realm, arg(realm, args, i + 1));
            if (!s.ok()) return undef(realm, s.status);
            if (thrown(realm)) return undef(realm, STATUS_OK);
            p = str_put_str(realm, out.value, s.value);
            if (!p.ok() || p.value == 0) return undef(realm, p.status);
        }
    }
    return {STATUS_OK, val::as_value(out.value)};
}

// Narrows the half-open range a to b from one end, chosen by start. For two blanks, x and a blank,
// trimming the start moves a to 2 and leaves b at 4. When all is blank the two meet and the slice
// is empty.
Result<uint64_t> trim(Realm* realm, uint64_t s, bool start) {
    const uint8_t* t = realm->ucd;
    uint64_t a = 0;
    uint64_t b = val::str_len(s);
    for (uint64_t turn = 0; a < b; turn++) {
        if (!loop_step(realm, turn)) return undef(realm, STATUS_OK);
        if (start && is_space_unit2(t, val::str_at(s, a))) a++;
        else if (!start && is_space_unit2(t, val::str_at(s, b - 1))) b--;
        else break;
    }
    // Nothing was removed, so the given string is returned and no new one is made.
    if (a == 0 && b == val::str_len(s)) return {STATUS_OK, s};
    Result<JsStr*> r = val::str_slice(realm, s, a, b);
    if (!r.ok()) return undef(realm, r.status);
    return {STATUS_OK, val::as_value(r.value)};
}

// Serves both members: a first pass looks for a lone surrogate, and just when one is found and
// make is set does a second pass build a repaired string.
Result<uint64_t> well_formed(Realm* realm, uint64_t s, bool make) {
    const uint64_t n = val::str_len(s);
    uint64_t i = 0;
    for (; i < n; i++) {
        if (!loop_step(realm, i)) return undef(realm, STATUS_OK);
        uint32_t u = val::str_at(s, i);
        if (is_high(u) && i + 1 < n && is_low(val::str_at(s, i + 1))) {
            // Together with the step of the loop this passes over both halves of a valid pair;
            // without it the low half would be taken for a lone one.
            i++;
            continue;
        }
        if (is_high(u) || is_low(u)) break;
    }
    if (i == n) return {STATUS_OK, make ? s : val::realm_bool(realm, 1)};
    if (!make) return {STATUS_OK, val::realm_bool(realm, 0)};
    // The part before the first lone surrogate is known to be well formed, so it is taken over
    // whole and the second pass continues at i.
    Result<JsStr*> out = val::str_slice(realm, s, 0, i);
    if (!out.ok()) return undef(realm, out.status);
    for (; i < n; i++) {
        if (!loop_step(realm, i)) return undef(realm, STATUS_OK);
        uint32_t u = val::str_at(s, i);
        if (is_high(u) && i + 1 < n && is_low(val::str_at(s, i + 1))) {
            if (val::str_push(out.value, u) != STATUS_OK) return undef(realm, STATUS_NO_MEMORY);
            u = val::str_at(s, ++i);
        } else if (is_high(u) || is_low(u)) {
            // One unit replaces one unit, so the length stays the same: a, 0xD800, b becomes a,
            // 0xFFFD, b.
            u = 0xFFFD;
        }
        if (val::str_push(out.value, u) != STATUS_OK) return undef(realm, STATUS_NO_MEMORY);
    }
    return {STATUS_OK, val::as_value(out.value)};
}

// Code-unit order, except that canonically equivalent strings compare equal (ECMA-262
// §22.1.3.12 asks that of every implementation): strings that differ are compared in NFD.
Result<uint64_t> locale_compare(Realm* realm, uint64_t s, uint64_t t) {
    int32_t c = val::str_compare(s, t);
    // Identical strings skip the normalization. U+00E9 and e followed by U+0301 differ as units,
    // but both decompose to the latter form and compare as 0.
    if (c != 0) {
        Result<uint64_t> ds = normalize_str(realm, s, 1);
        if (!ds.ok() || thrown(realm)) return undef(realm, ds.status);
        Result<uint64_t> dt = normalize_str(realm, t, 1);
        if (!dt.ok() || thrown(realm)) return undef(realm, dt.status);
        c = val::str_compare(ds.value, dt.value);
    }
    return {STATUS_OK, val::smi_new(c)};
}

// The form named by F: 0 NFC, 1 NFD, 2 NFKC, 3 NFKD; -1 for any other text.
int32_t form_of(uint64_t f) {
    // The position in this list is the form number handed to normalize_str, so the order matters.
    // The comparison is exact, and "nfc" matches nothing.
    static constexpr const char* NAMES[4] = {"NFC", "NFD", "NFKC", "NFKD"};
    const uint64_t n = val::str_len(f);
    for (int32_t i = 0; i < 4; i++) {
        const char* name = NAMES[i];
        uint64_t len = __builtin_strlen(name);
        if (len != n) continue;
        uint64_t k = 0;
        while (k < len && val::str_at(f, k) == uint32_t(uint8_t(name[k]))) k++;
        if (k == len) return i;
    }
    return -1;
}

Result<uint64_t> normalize(Realm* realm, uint64_t s, Args* args) {
    uint64_t f = arg(realm, args, 0);
    int32_t form = 0;
    // Just undefined selects the default NFC. A null is converted like any other value, and its
    // text "null" ends in the RangeError.
    if (!val::is_undefined(f)) {
        Result<uint64_t> fs = interp::to_string(realm, f);
        if (!fs.ok()) return undef(realm, fs.status);
        if (thrown(realm)) return undef(realm, STATUS_OK);
        form = form_of(fs.value);
        if (form < 0) return range_err(realm, "the form must be NFC, NFD, NFKC or NFKD", 39);
    }
    return normalize_str(realm, s, uint32_t(form));
}

}  // namespace

// Charges the budget on turn 0 and on each multiple of LOOP_STEP_EVERY. A caller that gets false
// must leave its loop.
bool loop_step(Realm* realm, uint64_t turn) {
    if (turn % LOOP_STEP_EVERY != 0) return true;
    return interp::step(realm, *realm->ctx) != 0;
}

// Appends one UTF-16 unit, so a code point above 0xFFFF takes two calls. Value 1 says just that no
// RangeError was raised; the append may still have failed, which the status tells.
Result<uint8_t> str_put(Realm* realm, JsStr* s, uint32_t unit) {
    if (s->len >= val::STR_MAX_LEN) {
        Result<uint64_t> t = range_err(realm, MSG_TOO_LONG, 21);
        return {t.status, 0};
    }
    return {val::str_push(s, unit), 1};
}

Result<uint8_t> str_put_str(Realm* realm, JsStr* s, uint64_t str) {
    const uint64_t n = val::str_len(str);
    // The limit is tested by subtraction, and n is compared first so that the subtraction cannot
    // wrap. The string is checked as a whole before anything is appended.
    if (n > val::STR_MAX_LEN || s->len > val::STR_MAX_LEN - n) {
        Result<uint64_t> t = range_err(realm, MSG_TOO_LONG, 21);
        return {t.status, 0};
    }
    return {val::str_append(s, str), 1};
}

Result<uint8_t> str_put_ascii(Realm* realm, JsStr* s, const char* text, uint64_t len) {
    if (len > val::STR_MAX_LEN || s->len > val::STR_MAX_LEN - len) {
        Result<uint64_t> t = range_err(realm, MSG_TOO_LONG, 21);
        return {t.status, 0};
    }
    for (uint64_t i = 0; i < len; i++) {
        // The cast to uint8_t keeps a negative char from turning into a huge unit value. The
        // length was checked for the whole text, so the loop needs no limit test.
        if (val::str_push(s, uint8_t(text[i])) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    }
    return {STATUS_OK, 1};
}

uint32_t case_unit(const uint8_t* table, uint32_t cp, uint8_t upper) {
    return upper ? ucd::ucd_to_upper(table, cp) : ucd::ucd_to_lower(table, cp);
}

// Decodes, maps one code point to one code point and encodes again. A lone surrogate is handed to
// the table as it stands.
Result<uint64_t> case_convert(Realm* realm, uint64_t str, uint8_t upper) {
    const uint8_t* t = realm->ucd;
    const uint64_t n = val::str_len(str);
    Result<JsStr*> out = val::str_new(realm);
    if (!out.ok()) return undef(realm, out.status);
    for (uint64_t i = 0; i < n; i++) {
        if (!loop_step(realm, i)) return undef(realm, STATUS_OK);
        uint32_t cp = val::str_at(str, i);
        if (is_high(cp) && i + 1 < n && is_low(val::str_at(str, i + 1))) {
            // Rebuilds the code point from the pair: 0xD801 and 0xDC28 give 0x10000 + 0x400 + 0x28
            // = 0x10428.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (val::str_at(str, i + 1) - 0xDC00);
            i++;
        }
        cp = case_unit(t, cp, upper);
        Result<uint8_t> p{STATUS_OK, 1};
        // Tested on the mapped value, since that is what gets written.
        if (cp >= 0x10000) {
            p = str_put(realm, out.value, 0xD800 + ((cp - 0x10000) >> 10));
            if (p.ok() && p.value) p = str_put(realm, out.value, 0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            p = str_put(realm, out.value, cp);
        }
        if (!p.ok() || p.value == 0) return undef(realm, p.status);
    }
    return {STATUS_OK, val::as_value(out.value)};
}

bool is_space_unit2(const uint8_t* table, uint32_t unit) {
    // U+FEFF is named here because Unicode classes it as a format character and not as a space,
    // while ECMA-262 counts it as white space.
    if ((unit >= 9 && unit <= 13) || unit == 32 || unit == 0xFEFF) return true;
    // The remaining ASCII units are settled here without a table lookup.
    if (unit < 0x80) return false;
    uint32_t cat = ucd::ucd_category(table, unit);
    return cat == 23 || cat == 24 || cat == 25;
}

// The index must be below HTML_COUNT, which string2_fn checks. The call anchor with the argument
// a"b on the text x gives <a name="a&quot;b">x</a>.
Result<uint64_t> html_wrap(Realm* realm, uint64_t str, uint64_t index, Args* args) {
    const char* row = HTML_TABLE[index];
    // A field may fill its whole width, so the scans are bounded by 7 and 6 and do not rely on a
    // blank. The row for fontcolor gives lengths 4 and 5.
    uint64_t tag_len = 0;
    while (tag_len < 7 && row[tag_len] != ' ') tag_len++;
    uint64_t attr_len = 0;
    while (attr_len < 6 && row[7 + attr_len] != ' ') attr_len++;
    uint64_t value = 0;
    // Methods without an attribute ignore their argument and do not convert it, so its toString
    // does not run.
    if (attr_len != 0) {
        Result<uint64_t> v = interp::to_string(realm, arg(realm, args, 0));
        if (!v.ok()) return undef(realm, v.status);
        if (thrown(realm)) return undef(realm, STATUS_OK);
        value = v.value;
    }
    Result<JsStr*> out = val::str_new(realm);
    if (!out.ok()) return undef(realm, out.status);
    JsStr* o = out.value;
    Result<uint8_t> p = str_put_ascii(realm, o, "<", 1);
    // From here on p carries the first failure along: once it is bad, the later appends are
    // skipped and the check at the end reports it.
    if (p.ok() && p.value) p = str_put_ascii(realm, o, row, tag_len);
    if (attr_len != 0) {
        if (p.ok() && p.value) p = str_put_ascii(realm, o, " ", 1);
        if (p.ok() && p.value) p = str_put_ascii(realm, o, row + 7, attr_len);
        if (p.ok() && p.value) p = str_put_ascii(realm, o, "=\"", 2);
        const uint64_t n = val::str_len(value);
        for (uint64_t i = 0; i < n && p.ok() && p.value; i++) {
            uint32_t u = val::str_at(value, i);
            // The double quote is replaced because it would end the attribute value; other
            // characters, such as & and <, are copied unchanged.
            p = u == '"' ? str_put_ascii(realm, o, "&quot;", 6) : str_put(realm, o, u);
        }
        if (p.ok() && p.value) p = str_put_ascii(realm, o, "\"", 1);
    }
    if (p.ok() && p.value) p = str_put_ascii(realm, o, ">", 1);
    if (p.ok() && p.value) p = str_put_str(realm, o, str);
    if (p.ok() && p.value) p = str_put_ascii(realm, o, "</", 2);
    if (p.ok() && p.value) p = str_put_ascii(realm, o, row, tag_len);
    if (p.ok() && p.value) p = str_put_ascii(realm, o, ">", 1);
    if (!p.ok() || p.value == 0) return undef(realm, p.status);
    return {STATUS_OK, val::as_value(o)};
}

Result<uint64_t> string2_fn(Realm* realm, uint64_t id, uint64_t this_v, Args* args, uint64_t) {
    // These two have no string receiver and must be served before the checks on this_v, which
    // would reject an undefined one.
    if (id == ID_FROM_CODE_POINT) return from_code_point(realm, args);
    if (id == ID_RAW) return raw(realm, args);
    if (val::is_nullish(this_v)) return type_err(realm, "String.prototype method on undefined or null", 44);
    // The receiver is converted before any argument, so its toString runs first and its exception
    // wins.
    Result<uint64_t> sr = interp::to_string(realm, this_v);
    if (!sr.ok()) return undef(realm, sr.status);
    if (thrown(realm)) return undef(realm, STATUS_OK);
    const uint64_t s = sr.value;
    switch (id) {
        case ID_TRIM_START: return trim(realm, s, true);
        case ID_TRIM_END: return trim(realm, s, false);
        case ID_LOCALE_COMPARE: {
            Result<uint64_t> t = interp::to_string(realm, arg(realm, args, 0));
            if (!t.ok()) return undef(realm, t.status);
            if (thrown(realm)) return undef(realm, STATUS_OK);
            return locale_compare(realm, s, t.value);
        }
        // The flag 1 maps to upper case and 0 to lower case. A locale argument is not read.
        case ID_TO_LOCALE_UPPER: return case_convert(realm, s, 1);
        case ID_TO_LOCALE_LOWER: return case_convert(realm, s, 0);
        case ID_NORMALIZE: return normalize(realm, s, args);
        case ID_IS_WELL_FORMED: return well_formed(realm, s, false);
        case ID_TO_WELL_FORMED: return well_formed(realm, s, true);
        case ID_ITERATOR: return iter_new(realm, s, KIND_STRING, SLOT_STRING_ITERATOR);
        default: break;
    }
    // The row index is the distance from the first HTML id, so the ids must follow the order of
    // the table.
    if (id >= ID_HTML_FIRST && id < ID_HTML_FIRST + HTML_COUNT) return html_wrap(realm, s, id - ID_HTML_FIRST, args);
    return undef(realm, STATUS_OK);
}

}  // namespace builtin2

// The URI functions (ECMA-262 §19.2.6: Encode and Decode over UTF-8) and the legacy escape and
// unescape (Annex B.2.1).
#include "js/builtins/builtin2.h"

namespace builtin2 {

using val::JsStr;

namespace {

constexpr uint64_t ID_ENCODE_URI = 1011;
constexpr uint64_t ID_ENCODE_COMPONENT = 1012;
// The id after this one, 1014, has no name here. uri_fn matches it as ID_DECODE_URI + 1, so the
// two ids have to stay adjacent.
constexpr uint64_t ID_DECODE_URI = 1013;
constexpr uint64_t ID_ESCAPE = 1015;

// Pairs a status with undefined. STATUS_OK is passed as well when an exception is already pending
// on the realm, so an OK status alone does not mean the call produced a result.
Result<uint64_t> undef(Realm* realm, uint32_t status) { return {status, val::realm_undefined(realm)}; }

// Serves both directions: encode leaves these units bare when component is 0, and decode keeps
// their escapes when keep_reserved is set, so "%23" stays "%23" instead of turning into a bare
// "#".
bool is_reserved(uint32_t u) {
    switch (u) {
        case ';': case '/': case '?': case ':': case '@': case '&': case '=': case '+': case '$': case ',': case '#':
            return true;
        default:
            return false;
    }
}

// The characters that both encoding modes leave bare. "%" is in neither set, so encoding "%41"
// gives "%2541".
bool is_component_char(uint32_t u) {
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) return true;
    switch (u) {
        case '-': case '_': case '.': case '!': case '~': case '*': case '\'': case '(': case ')':
            return true;
        default:
            return false;
    }
}

// "%" and two uppercase digits of a byte.
Result<uint8_t> put_byte_escape(Realm* realm, JsStr* out, uint32_t b) {
    // b has to be below 256, or b >> 4 would pass hex_digit a value above 15.
    const char text[3] = {'%', char(hex_digit(b >> 4)), char(hex_digit(b & 15))};
    return str_put_ascii(realm, out, text, 3);
}

// Reads UTF-16 units, joins surrogate pairs into a code point and writes each UTF-8 byte as an
// escape: U+20AC becomes "%E2%82%AC". A nonzero component selects the smaller unescaped set.
Result<uint64_t> encode(Realm* realm, uint64_t s, uint8_t component) {
    Result<JsStr*> out = val::str_new(realm);
    if (!out.ok()) return undef(realm, out.status);
    const uint64_t n = val::str_len(s);
    for (uint64_t i = 0; i < n; i++) {
        if (!loop_step(realm, i)) return undef(realm, STATUS_OK);
        uint32_t u = val::str_at(s, i);
        if (uri_unescaped(u, component)) {
            Result<uint8_t> p = str_put(realm, out.value, u);
            // An append can stop the work in two ways, a failed status or a 0 value with an OK
            // status. Either way the partial string is dropped and undefined is returned.
            if (!p.ok() || p.value == 0) return undef(realm, p.status);
            continue;
        }
        uint32_t cp = u;
        // A low surrogate seen here has no high one before it, because a valid pair is consumed
        // whole below.
        if (u >= 0xDC00 && u <= 0xDFFF) return uri_error(realm);
        if (u >= 0xD800 && u <= 0xDBFF) {
            // Past the end, 0 fails the range test, so a high surrogate in last position gives the
            // same error as one followed by an ordinary unit.
            uint32_t lo = i + 1 < n ? val::str_at(s, i + 1) : 0;
            if (lo < 0xDC00 || lo > 0xDFFF) return uri_error(realm);
            // For the pair D83D DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600, which the last
            // branch below turns into F0 9F 98 80.
            cp = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
            i++;
        }
        uint32_t bytes[4];
        uint32_t count;
        if (cp < 0x80) {
            bytes[0] = cp;
            count = 1;
        } else if (cp < 0x800) {
            bytes[0] = 0xC0 | (cp >> 6);
            bytes[1] = 0x80 | (cp & 0x3F);
            count = 2;
        } else if (cp < 0x10000) {
            bytes[0] = 0xE0 | (cp >> 12);
            bytes[1] = 0x80 | ((cp >> 6) & 0x3F);
            bytes[2] = 0x80 | (cp & 0x3F);
            count = 3;
        } else {
            bytes[0] = 0xF0 | (cp >> 18);
            bytes[1] = 0x80 | ((cp >> 12) & 0x3F);
            bytes[2] = 0x80 | ((cp >> 6) & 0x3F);
            bytes[3] = 0x80 | (cp & 0x3F);
            count = 4;
        }
        for (uint32_t b = 0; b < count; b++) {
            Result<uint8_t> p = put_byte_escape(realm, out.value, bytes[b]);
            if (!p.ok() || p.value == 0) return undef(realm, p.status);
        }
    }
    return {STATUS_OK, val::as_value(out.value)};
}

// The byte of the escape "%XY" at i, or -1 when there is none.
int32_t escaped_byte(uint64_t s, uint64_t n, uint64_t i) {
    // n < 3 is tested first because n - 3 is unsigned and would wrap to a huge bound on a shorter
    // string.
    if (n < 3 || i > n - 3 || val::str_at(s, i) != '%') return -1;
    int32_t hi = hex_value(val::str_at(s, i + 1));
    int32_t lo = hex_value(val::str_at(s, i + 2));
    if (hi < 0 || lo < 0) return -1;
    return (hi << 4) | lo;
}

// With keep_reserved set, escapes of reserved characters are copied through undecoded. Multi-byte
// sequences must be strictly valid UTF-8, or the whole call ends in a URIError.
Result<uint64_t> decode(Realm* realm, uint64_t s, uint8_t keep_reserved) {
    Result<JsStr*> out = val::str_new(realm);
    if (!out.ok()) return undef(realm, out.status);
    const uint64_t n = val::str_len(s);
    uint64_t i = 0;
    // i moves by up to 12 units in one pass, so turn counts the passes separately for loop_step.
    for (uint64_t turn = 0; i < n; turn++) {
        if (!loop_step(realm, turn)) return undef(realm, STATUS_OK);
        uint32_t u = val::str_at(s, i);
        if (u != '%') {
            Result<uint8_t> p = str_put(realm, out.value, u);
            if (!p.ok() || p.value == 0) return undef(realm, p.status);
            i++;
            continue;
        }
        int32_t b = escaped_byte(s, n, i);
        if (b < 0) return uri_error(realm);
        const uint64_t start = i;
        i += 3;
        if (b < 0x80) {
            Result<uint8_t> p{STATUS_OK, 1};
            if (keep_reserved && is_reserved(uint32_t(b))) {
                // Copies the source text instead of rebuilding the escape, which preserves the
                // case of its digits: "%2f" does not become "%2F".
                for (uint64_t k = start; k < i && p.ok() && p.value; k++) p = str_put(realm, out.value, val::str_at(s, k));
            } else {
                p = str_put(realm, out.value, uint32_t(b));
            }
            if (!p.ok() || p.value == 0) return undef(realm, p.status);
            continue;
        }
        uint32_t more;
        uint32_t cp;
        // The lead byte gives the number of continuation bytes and the top bits of the code point.
        // A stray continuation byte (80 to BF) or F8 and above falls through to the error.
        if (b >= 0xC0 && b <= 0xDF) {
            more = 1;
            cp = uint32_t(b) & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            cp = uint32_t(b) & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF7) {
            more = 3;
            cp = uint32_t(b) & 0x07;
        } else {
            return uri_error(realm);
        }
        for (uint32_t k = 0; k < more; k++) {
            int32_t c = escaped_byte(s, n, i);
            // A missing or malformed escape yields -1, which is below 0x80 and so fails here too.
            if (c < 0x80 || c > 0xBF) return uri_error(realm);
            // For E2 82 AC, cp goes from 2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (uint32_t(c) & 0x3F);
            i += 3;
        }
        // The smallest code point that needs each length, indexed by more. It rejects overlong
        // forms: "%C0%AF" gives 0x2F, below 0x80, and is an error rather than a "/".
        static constexpr uint32_t least[4] = {0, 0x80, 0x800, 0x10000};
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp < least[more]) return uri_error(realm);
        Result<uint8_t> p{STATUS_OK, 1};
        if (cp <= 0xFFFF) {
            p = str_put(realm, out.value, cp);
        } else {
            p = str_put(realm, out.value, 0xD800 + ((cp - 0x10000) >> 10));
            // Runs only after the first half was stored, so that a failure there is not
            // overwritten.
            if (p.ok() && p.value) p = str_put(realm, out.value, 0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
        if (!p.ok() || p.value == 0) return undef(realm, p.status);
    }
    return {STATUS_OK, val::as_value(out.value)};
}

bool escape_keeps(uint32_t u) {
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) return true;
    switch (u) {
        case '@': case '*': case '_': case '+': case '-': case '.': case '/':
            return true;
        default:
            return false;
    }
}

// Works on single code units, not code points, so a lone surrogate is no error and a pair becomes
// two escapes, such as "%uD83D%uDE00".
Result<uint64_t> escape(Realm* realm, uint64_t s) {
    Result<JsStr*> out = val::str_new(realm);
    if (!out.ok()) return undef(realm, out.status);
    const uint64_t n = val::str_len(s);
    for (uint64_t i = 0; i < n; i++) {
        if (!loop_step(realm, i)) return undef(realm, STATUS_OK);
        uint32_t u = val::str_at(s, i);
        Result<uint8_t> p{STATUS_OK, 1};
        if (escape_keeps(u)) {
            p = str_put(realm, out.value, u);
        } else if (u < 256) {
            p = put_byte_escape(realm, out.value, u);
        } else {
            const char text[6] = {'%', 'u', char(hex_digit(u >> 12)), char(hex_digit((u >> 8) & 15)),
                                  char(hex_digit((u >> 4) & 15)), char(hex_digit(u & 15))};
            p = str_put_ascii(realm, out.value, text, 6);
        }
        if (!p.ok() || p.value == 0) return undef(realm, p.status);
    }
    return {STATUS_OK, val::as_value(out.value)};
}

// Never raises a URIError: a "%" that starts no valid escape is copied as it stands, and the units
// after it are read afresh.
Result<uint64_t> unescape(Realm* realm, uint64_t s) {
    Result<JsStr*> out = val::str_new(realm);
    if (!out.ok()) return undef(realm, out.status);
    const uint64_t n = val::str_len(s);
    uint64_t i = 0;
    for (uint64_t turn = 0; i < n; turn++) {
        if (!loop_step(realm, turn)) return undef(realm, STATUS_OK);
        uint32_t u = val::str_at(s, i);
        uint64_t step = 1;
        if (u == '%') {
            if (i + 5 < n && val::str_at(s, i + 1) == 'u') {
                int32_t d0 = hex_value(val::str_at(s, i + 2));
                int32_t d1 = hex_value(val::str_at(s, i + 3));
                int32_t d2 = hex_value(val::str_at(s, i + 4));
                int32_t d3 = hex_value(val::str_at(s, i + 5));
                // A non-digit gives -1, whose sign bit survives the OR, so one test covers all
                // four digits.
                if ((d0 | d1 | d2 | d3) >= 0) {
                    u = uint32_t((d0 << 12) | (d1 << 8) | (d2 << 4) | d3);
                    step = 6;
                }
            }
            if (step == 1 && i + 2 < n) {
                int32_t hi = hex_value(val::str_at(s, i + 1));
                int32_t lo = hex_value(val::str_at(s, i + 2));
                if (hi >= 0 && lo >= 0) {
                    u = uint32_t((hi << 4) | lo);
                    step = 3;
                }
            }
        }
        Result<uint8_t> p = str_put(realm, out.value, u);
        if (!p.ok() || p.value == 0) return undef(realm, p.status);
        // Skips the whole escape, so decoded output is not scanned again: "%2541" becomes "%41",
        // not "A".
        i += step;
    }
    return {STATUS_OK, val::as_value(out.value)};
}

}  // namespace

uint32_t hex_digit(uint32_t v) { return v < 10 ? '0' + v : 'A' + (v - 10); }

// Accepts both cases, though hex_digit writes only uppercase; callers detect a non-digit by the
// negative result.
int32_t hex_value(uint32_t unit) {
    if (unit >= '0' && unit <= '9') return int32_t(unit - '0');
    if (unit >= 'A' && unit <= 'F') return int32_t(unit - 'A' + 10);
    if (unit >= 'a' && unit <= 'f') return int32_t(unit - 'a' + 10);
    return -1;
}

bool uri_unescaped(uint32_t unit, uint8_t component) {
    return is_component_char(unit) || (!component && is_reserved(unit));
}

Result<uint64_t> uri_error(Realm* realm) {
    // 25 is the length of the message and has to change with its text.
    return interp::throw_error(realm, interp::ERR_URI, "the URI is malformed here", 25);
}

// Expects str to be a string already, as uri_fn passes it. Any id other than ID_ESCAPE means
// unescape.
Result<uint64_t> escape_fn(Realm* realm, uint64_t id, uint64_t str) {
    return id == ID_ESCAPE ? escape(realm, str) : unescape(realm, str);
}

Result<uint64_t> uri_fn(Realm* realm, uint64_t id, Args* args) {
    Result<uint64_t> s = interp::to_string(realm, arg(realm, args, 0));
    if (!s.ok()) return undef(realm, s.status);
    // The conversion can leave an exception pending under an OK status, so it is checked
    // separately before any work starts.
    if (thrown(realm)) return undef(realm, STATUS_OK);
    switch (id) {
        case ID_ENCODE_URI: return encode(realm, s.value, 0);
        case ID_ENCODE_COMPONENT: return encode(realm, s.value, 1);
        // The flag has the opposite sense to encode's: here 1 selects the whole-URI form, which
        // keeps reserved escapes, and 0 the component form.
        case ID_DECODE_URI: return decode(realm, s.value, 1);
        case ID_DECODE_URI + 1: return decode(realm, s.value, 0);
        default: return escape_fn(realm, id, s.value);
    }
}

}  // namespace builtin2

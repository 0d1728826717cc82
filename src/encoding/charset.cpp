/*
 * Turns byte input into code points and single code points back into bytes, for encodings given by
 * number or found by label. encoding_decode empties the buffer, reserves the largest output the
 * input can give, skips a matching byte order mark on request and hands over to the loop for that
 * encoding. The tables in charset_data are indexed by encoding number minus one. Bad input becomes
 * U+FFFD and turns the answer to 0, but decoding goes on to the end. Encoding takes one code point
 * at a time and answers 0 when it has no bytes.
 */
#include "encoding/charset.h"

#include <cstring>

#include "encoding/charset_cjk.h"
#include "encoding/charset_data.h"

namespace charset {

namespace {

// The top bit of eight bytes at once; if the masked word is 0, all eight are ASCII.
constexpr uint64_t HIGH_BITS = 0x8080808080808080ull;
// Below this input length a single-byte decoder reads the index entry by entry instead of copying
// its slot first.
constexpr uint64_t SLOT_COPY_MIN = 32;

// Copies instead of casting the pointer, since p may have any alignment. Byte order does not
// matter for the mask test.
inline uint64_t load64(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// Appends eight ASCII bytes when they are ASCII and the buffer has room; answers whether it did.
inline bool push_ascii8(CpBuf& out, const uint8_t* p) {
    // A full buffer also answers false; the caller then goes on byte by byte through cp_push. The
    // subtraction relies on len never exceeding cap.
    if ((load64(p) & HIGH_BITS) != 0 || out.cap - out.len < 8) return false;
    uint32_t* d = out.ptr + out.len;
    for (int j = 0; j < 8; j++) d[j] = p[j];
    out.len += 8;
    return true;
}

// Starts at i, which lies past a skipped byte order mark. The lead byte gives the count k of
// following bytes and the first bits of v, then each following byte adds six: E2 82 AC goes 0x2,
// 0x82, 0x20AC.
uint64_t decode_utf8(const uint8_t* p, uint64_t i, uint64_t n, CpBuf& out) {
    uint64_t ok = 1;
    while (i < n) {
        if (i + 8 <= n && push_ascii8(out, p + i)) {
            i += 8;
            continue;
        }
        uint32_t b = p[i];
        if (b < 0x80) {
            mem::cp_push(out, b);
            i++;
            continue;
        }
        uint64_t k;
        uint32_t v, min;
        // C0 and C1 could only start overlong forms and F5 upwards only values past U+10FFFF, so
        // they fall through to the error branch.
        if (b >= 0xC2 && b <= 0xDF) {
            k = 1, v = b & 0x1F, min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            k = 2, v = b & 0x0F, min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            k = 3, v = b & 0x07, min = 0x10000;
        } else {
            mem::cp_push(out, REPLACEMENT_CHAR), ok = 0, i++;
            continue;
        }
        // The last following byte is at i + k, so this test keeps the loop inside the input.
        bool good = i + k < n;
        for (uint64_t j = 1; good && j <= k; j++) {
            uint32_t c = p[i + j];
            if (c < 0x80 || c > 0xBF) good = false;
            else v = v << 6 | (c & 0x3F);
        }
        // min rejects overlong forms: E0 80 80 gives 0, below 0x800. The other tests reject F4 90
        // 80 80, which gives 0x110000, and ED A0 80, which gives the surrogate U+D800.
        if (good && (v < min || v >= 0x110000 || (v >= 0xD800 && v <= 0xDFFF))) good = false;
        if (!good) {
            // Moving on by one byte leaves the next one to be read afresh, so C3 41 gives U+FFFD
            // and then A.
            mem::cp_push(out, REPLACEMENT_CHAR), ok = 0, i++;
            continue;
        }
        mem::cp_push(out, v);
        i += k + 1;
    }
    return ok;
}

uint64_t decode_utf16(bool be, const uint8_t* p, uint64_t i, uint64_t n, CpBuf& out) {
    uint64_t ok = 1;
    auto unit = [&](uint64_t at) -> uint32_t {
        return be ? uint32_t(p[at]) << 8 | p[at + 1] : uint32_t(p[at]) | uint32_t(p[at + 1]) << 8;
    };
    while (i + 1 < n) {
        uint32_t u = unit(i);
        // A high surrogate needs a whole second unit, whose last byte is at i + 3. Without a
        // matching low surrogate just this unit is replaced, and the next one is read on its own.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < n) {
            uint32_t u2 = unit(i + 2);
            if (u2 >= 0xDC00 && u2 <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
                mem::cp_push(out, 0x10000 + ((u - 0xD800) << 10) + (u2 - 0xDC00));
                i += 4;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF) mem::cp_push(out, REPLACEMENT_CHAR), ok = 0;
        else mem::cp_push(out, u);
        i += 2;
    }
    // A single byte left over at the end cannot form a unit and counts as one error.
    if (i < n) mem::cp_push(out, REPLACEMENT_CHAR), ok = 0;
    return ok;
}

uint64_t decode_single_byte(uint32_t slot, const uint8_t* p, uint64_t n, CpBuf& out) {
    uint64_t ok = 1;
    // The fast path below writes straight to out.ptr, so it needs room for n more entries; this
    // path can grow the buffer through cp_push.
    if (n < SLOT_COPY_MIN || out.cap - out.len < n) {
        for (uint64_t i = 0; i < n; i++) {
            uint32_t b = p[i];
            uint32_t cp = b < 0x80 ? b : charset_data::einbyte_at(uint64_t(slot) * 128 + b - 0x80);
            if (cp == charset_data::NO_ENTRY) cp = REPLACEMENT_CHAR, ok = 0;
            mem::cp_push(out, cp);
        }
        return ok;
    }
    // A whole-byte table for this call: one load per byte and no branch. No index maps a byte to
    // U+FFFD, so U+FFFD in the output means an unmapped byte.
    uint32_t table[256];
    for (uint32_t b = 0; b < 0x80; b++) table[b] = b;
    charset_data::einbyte_slot(slot, table + 0x80);
    for (uint32_t b = 0x80; b < 0x100; b++)
        if (table[b] == charset_data::NO_ENTRY) table[b] = REPLACEMENT_CHAR;
    uint32_t* d = out.ptr + out.len;
    uint32_t bad = 0;
    for (uint64_t i = 0; i < n; i++) {
        uint32_t cp = table[p[i]];
        bad |= cp == REPLACEMENT_CHAR;
        d[i] = cp;
    }
    out.len += n;
    return bad ? 0 : 1;
}

}  // namespace

// ---- Registry ----

bool ist_ws(uint32_t c) { return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20; }

// Lowers ASCII letters and nothing else.
uint32_t kleiner(uint32_t c) { return c >= 0x41 && c <= 0x5A ? c + 0x20 : c; }

// Compares the input with label n byte by byte, then by length, so a prefix sorts first: "utf"
// before "utf-8" gives -1. Only the input is lowered, so the table's labels have to be in lower
// case already.
int64_t label_compare(const uint8_t* bytes, uint64_t start, uint64_t end, uint64_t n) {
    uint64_t anf = charset_data::etikett_anf_at(n);
    uint64_t len = charset_data::etikett_len_at(n);
    if (anf == charset_data::NO_ENTRY) len = 0;  // no such label: compares as the empty one
    // Keeps the unsigned subtraction from wrapping when end lies before start.
    uint64_t in_len = end > start ? end - start : 0;
    for (uint64_t i = 0; i < len && i < in_len; i++) {
        uint32_t a = kleiner(bytes[start + i]);
        uint32_t b = charset_data::etikett_blob_at(anf + i);
        if (a < b) return -1;
        if (a > b) return 1;
    }
    if (in_len < len) return -1;
    if (in_len > len) return 1;
    return 0;
}

uint32_t encoding_from_label(const uint8_t* bytes, uint64_t start, uint64_t end) {
    while (start < end && ist_ws(bytes[start])) start++;
    while (end > start && ist_ws(bytes[end - 1])) end--;
    if (start >= end) return ENC_NONE;
    // Binary search over [lo, hi). It depends on the label table being sorted in the order
    // label_compare uses; a label added out of order could be missed.
    uint64_t lo = 0, hi = charset_data::LABEL_COUNT;
    while (lo < hi) {
        uint64_t mid = lo + (hi - lo) / 2;
        int64_t c = label_compare(bytes, start, end, mid);
        // The table counts encodings from 0, while 0 is ENC_NONE here, hence the added 1.
        if (c == 0) return charset_data::etikett_enc_at(mid) + 1;
        if (c < 0) hi = mid;
        else lo = mid + 1;
    }
    return ENC_NONE;
}

uint64_t encoding_name_len(uint32_t number) {
    if (number == 0 || number > ENC_LAST) return 0;
    return charset_data::name_len_at(number - 1);
}

uint32_t encoding_name_at(uint32_t number, uint64_t k) {
    if (number == 0 || number > ENC_LAST) return 0;
    return charset_data::name_blob_at(uint64_t(charset_data::name_anf_at(number - 1)) + k);
}

bool encoding_is_single_byte(uint32_t number) {
    return number >= 1 && number <= ENC_LAST && charset_data::einbyte_nr_at(number - 1) != charset_data::NO_ENTRY;
}

// Tells which encodings have a decoder of their own here. encoding_decode does not ask it: a
// number without its own case there is read as UTF-8.
bool encoding_supported(uint32_t number) {
    switch (number) {
        case ENC_UTF_8: case ENC_UTF_16LE: case ENC_UTF_16BE: case ENC_BIG5: case ENC_EUC_JP:
        case ENC_EUC_KR: case ENC_SHIFT_JIS: case ENC_ISO_2022_JP: case ENC_X_USER_DEFINED:
            return true;
        default:
            return encoding_is_single_byte(number);
    }
}

// ---- Decoders ----

uint32_t einbyte_zeichen(uint32_t number, uint32_t byte) {
    if (byte < 0x80) return byte;
    uint32_t slot = charset_data::einbyte_nr_at(uint32_t(number - 1));
    if (slot == charset_data::NO_ENTRY) return REPLACEMENT_CHAR;
    // Each slot holds 128 entries, for bytes 0x80 to 0xFF: slot 2 and byte 0xE9 give 256 + 0x69 =
    // 361.
    uint64_t e = uint64_t(slot) * 128 + byte - 0x80;
    uint32_t cp = e < charset_data::EINBYTE_ENTRIES ? charset_data::einbyte_at(e) : charset_data::NO_ENTRY;
    return cp == charset_data::NO_ENTRY ? REPLACEMENT_CHAR : cp;
}

uint64_t encoding_decode(uint32_t number, const uint8_t* bytes, uint64_t len, uint8_t bom, CpBuf& out) {
    out.len = 0;
    if (len == 0) return 1;
    // Reserving the most code points the input can give keeps the loops free of growth: UTF-16 gives
    // one per two bytes (two for a cut-off surrogate at the end), replacement one, the others at most
    // one per byte (Big5's four two-code-point pairs use two bytes each).
    uint64_t most = number == ENC_UTF_16LE || number == ENC_UTF_16BE ? len / 2 + 1 : number == ENC_REPLACEMENT ? 1 : len + 1;
    mem::cp_reserve(out, most);
    uint64_t i = 0;
    if (bom != 0) {
        // A mark is dropped only if it belongs to the requested encoding and bom is set. Otherwise
        // it is decoded as text, so EF BB BF in UTF-8 gives U+FEFF.
        if (number == ENC_UTF_8 && len >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) i = 3;
        if (number == ENC_UTF_16LE && len >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) i = 2;
        if (number == ENC_UTF_16BE && len >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) i = 2;
    }
    if (number == ENC_UTF_16LE || number == ENC_UTF_16BE) return decode_utf16(number == ENC_UTF_16BE, bytes, i, len, out);
    if (number == ENC_X_USER_DEFINED) {
        // Byte 0x80 becomes U+F780 and 0xFF becomes U+F7FF. Every byte has a value, so no error
        // can occur.
        for (; i < len; i++) mem::cp_push(out, bytes[i] < 0x80 ? bytes[i] : 0xF780 + bytes[i] - 0x80);
        return 1;
    }
    if (encoding_is_single_byte(number)) return decode_single_byte(charset_data::einbyte_nr_at(number - 1), bytes, len, out);
    // The Encoding Standard's replacement decoder: a non-empty input is one error.
    switch (number) {
        case ENC_EUC_JP: return decode_eucjp(bytes, len, out);
        case ENC_EUC_KR: return decode_euckr(bytes, len, out);
        case ENC_BIG5: return decode_big5(bytes, len, out);
        case ENC_SHIFT_JIS: return decode_sjis(bytes, len, out);
        case ENC_ISO_2022_JP: return decode_iso2022jp(bytes, len, out);
        case ENC_REPLACEMENT:
            // The Encoding Standard's replacement decoder: a non-empty input is one error.
            mem::cp_push(out, REPLACEMENT_CHAR);
            return 0;
        default: return decode_utf8(bytes, i, len, out);
    }
}

// ---- Encoders ----

uint32_t einbyte_rueck(uint32_t number, uint32_t cp) {
    if (cp < 0x80) return cp;
    if (number == 0 || number > ENC_LAST) return NO_BYTE;
    uint32_t slot = charset_data::einbyte_nr_at(number - 1);
    if (slot == charset_data::NO_ENTRY) return NO_BYTE;
    // Searches the decoding table itself, in rising byte order, so the lowest byte wins if several
    // share a code point.
    for (uint32_t k = 0; k < 128; k++)
        if (charset_data::einbyte_at(uint64_t(slot) * 128 + k) == cp) return 0x80 + k;
    return NO_BYTE;
}

uint64_t encoding_encode_char(uint32_t number, uint32_t cp, uint8_t* out) {
    if (number == ENC_UTF_8) {
        if (cp < 0x80) {
            out[0] = uint8_t(cp);
            return 1;
        }
        // The thresholds pick the shortest form, which decode_utf8 insists on: U+20AC takes three
        // bytes, E2 82 AC.
        if (cp < 0x800) {
            out[0] = uint8_t(0xC0 | cp >> 6), out[1] = uint8_t(0x80 | (cp & 0x3F));
            return 2;
        }
        if (cp < 0x10000) {
            out[0] = uint8_t(0xE0 | cp >> 12), out[1] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
            out[2] = uint8_t(0x80 | (cp & 0x3F));
            return 3;
        }
        out[0] = uint8_t(0xF0 | cp >> 18), out[1] = uint8_t(0x80 | ((cp >> 12) & 0x3F));
        out[2] = uint8_t(0x80 | ((cp >> 6) & 0x3F)), out[3] = uint8_t(0x80 | (cp & 0x3F));
        return 4;
    }
    // ASCII is settled here for the rest of the encodings, also for those that have no encoder
    // below.
    if (cp < 0x80) {
        out[0] = uint8_t(cp);
        return 1;
    }
    if (encoding_is_single_byte(number)) {
        uint32_t b = einbyte_rueck(number, cp);
        if (b == NO_BYTE) return 0;
        out[0] = uint8_t(b);
        return 1;
    }
    switch (number) {
        case ENC_X_USER_DEFINED:
            // Exactly the range the decoder produces for bytes 0x80 to 0xFF; U+F7FF goes back to
            // 0xFF.
            if (cp < 0xF780 || cp > 0xF7FF) return 0;
            out[0] = uint8_t(cp - 0xF780 + 0x80);
            return 1;
        case ENC_SHIFT_JIS: return encode_sjis(cp, out);
        case ENC_EUC_JP: return encode_eucjp(cp, out);
        case ENC_EUC_KR: return encode_euckr(cp, out);
        case ENC_BIG5: return encode_big5(cp, out);
        default: return 0;  // ISO-2022-JP, UTF-16, GBK, gb18030 and replacement: ASCII only
    }
}

}  // namespace charset

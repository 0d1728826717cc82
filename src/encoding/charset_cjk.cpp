/*
 * Decodes and encodes EUC-JP, EUC-KR, Big5 and Shift_JIS, and decodes ISO-2022-JP. A byte pair
 * becomes a pointer, row times row length plus column, and an index table turns that pointer into
 * a code point. Encoding goes the other way: rueck_zeiger finds the pointer by binary search and
 * the encoder splits it by division and remainder. In the decoders answer starts at 1, and an
 * error sets it to 0 and appends U+FFFD while the loop goes on. Both directions have to use the
 * same row lengths and byte offsets, or text would not survive a round trip.
 */
#include "encoding/charset_cjk.h"

#include "encoding/indexes/charset_data_cjk.h"

namespace charset {

namespace {

// Has the same value as NO_CODE_POINT, which lets rueck_zeiger return what index_entry answers
// without translating it.
constexpr uint32_t NO_POINTER = 0xFFFFFFFF;
constexpr uint32_t NO_CODE_POINT = 0xFFFFFFFF;
constexpr uint32_t REPLACEMENT = 0xFFFD;

// The same numbers as in charset.h, repeated here; rueck_zeiger chooses its tables by them, so the
// two sets have to change together.
constexpr uint32_t ENC_BIG5 = 31;
constexpr uint32_t ENC_EUC_JP = 32;
constexpr uint32_t ENC_EUC_KR = 33;
constexpr uint32_t ENC_SHIFT_JIS = 34;

constexpr uint32_t HALFWIDTH_KATAKANA = 0xFF61;  // U+FF61..U+FF9F
// In bytes this is F0 40 to F9 FC: ten lead bytes of 188 pointers each, 1,880 in all, ending at
// U+E757.
constexpr uint32_t SJIS_PRIVATE_FIRST = 8836;    // pointers 8,836..10,715 decode to U+E000..
constexpr uint32_t SJIS_PRIVATE_LAST = 10715;

using EntryReader = uint32_t (*)(uint64_t);

// Entry p of a chunked index: the four bytes 4p..4p+3 joined least significant first, read
// in one step from the chunk. The bound is tested here too, since bytes past an image read 0
// and would join to U+0000.
inline uint32_t index_entry(EntryReader at, uint64_t count, uint64_t p) {
    if (p >= count) return NO_CODE_POINT;
    return at(p);
}

inline bool in(uint32_t b, uint32_t lo, uint32_t hi) { return b >= lo && b <= hi; }

inline uint32_t or_replacement(uint32_t entry) { return entry == NO_CODE_POINT ? REPLACEMENT : entry; }

// Appends a decoded code point; U+FFFD here always stands for an error, since none of the
// indexes maps a pointer to U+FFFD.
inline void put_checked(CpBuf& out, uint32_t cp, uint64_t& answer) {
    if (cp == REPLACEMENT) answer = 0;
    mem::cp_push(out, cp);
}

inline void error(CpBuf& out, uint64_t& answer) {
    answer = 0;
    mem::cp_push(out, REPLACEMENT);
}

// Appends what a lead and trail byte decode to (U+FFFD for an error) and answers how many bytes
// that used: a trail byte below 0x80 is left to be decoded afresh.
inline uint64_t put_pair(CpBuf& out, uint32_t cp, uint32_t trail, uint64_t& answer) {
    if (cp == REPLACEMENT) {
        error(out, answer);
        return trail < 0x80 ? 1 : 2;
    }
    mem::cp_push(out, cp);
    return 2;
}

}  // namespace

// ---------------------------------------------------------------- per-character operations

uint32_t eucjp_zeichen(uint32_t lead, uint32_t second, uint32_t third, uint8_t jis0212) {
    // With jis0212 set, second and third form the pair and lead is not looked at. Otherwise lead
    // and second form it and third is ignored.
    if (jis0212 != 0) {
        if (!in(second, 0xA1, 0xFE) || !in(third, 0xA1, 0xFE)) return REPLACEMENT;
        uint64_t p = (second - 0xA1) * 94 + (third - 0xA1);
        return or_replacement(index_entry(charset_data::jis0212_at, charset_data::JIS0212_COUNT, p));
    }
    if (lead == 0x8E) {
        // The 63 half-width forms lie in one run: 8E B1 gives U+FF61 + 0x10 = U+FF71.
        return in(second, 0xA1, 0xDF) ? HALFWIDTH_KATAKANA + second - 0xA1 : REPLACEMENT;
    }
    if (in(lead, 0xA1, 0xFE) && in(second, 0xA1, 0xFE)) {
        // Rows and columns both count 94 from 0xA1: A4 A2 gives 3 * 94 + 1 = 283.
        uint64_t p = (lead - 0xA1) * 94 + (second - 0xA1);
        return or_replacement(index_entry(charset_data::jis0208_at, charset_data::JIS0208_COUNT, p));
    }
    return REPLACEMENT;
}

uint32_t euckr_zeichen(uint32_t lead, uint32_t trail) {
    if (!in(lead, 0x81, 0xFE) || !in(trail, 0x41, 0xFE)) return REPLACEMENT;
    // A row has 190 columns, trail bytes 0x41 to 0xFE: B0 A1 gives 47 * 190 + 96 = 9026. Trail
    // bytes without a character are left for the index to reject.
    uint64_t p = (lead - 0x81) * 190 + (trail - 0x41);
    return or_replacement(index_entry(charset_data::euckr_at, charset_data::EUCKR_COUNT, p));
}

uint64_t big5_zeiger(uint32_t lead, uint32_t trail) {
    if (!in(lead, 0x81, 0xFE)) return NO_POINTER;
    // A row has 157 columns in two runs. 0x40 to 0x7E give 0 to 62, and 0xA1 to 0xFE go on from 63
    // to 156, which is why the second run subtracts 0x62.
    if (in(trail, 0x40, 0x7E)) return (lead - 0x81) * 157 + (trail - 0x40);
    if (in(trail, 0xA1, 0xFE)) return (lead - 0x81) * 157 + (trail - 0x62);
    return NO_POINTER;
}

uint32_t big5_zeichen(uint32_t lead, uint32_t trail) {
    uint64_t p = big5_zeiger(lead, trail);
    if (p == NO_POINTER) return REPLACEMENT;
    return or_replacement(index_entry(charset_data::big5_at, charset_data::BIG5_COUNT, p));
}

uint32_t sjis_zeichen(uint32_t lead, uint32_t trail) {
    // Joins the two lead ranges into one run of rows: 0x9F gives 30 and 0xE0 gives 0xE0 - 0xC1 =
    // 31.
    uint32_t lead_offset;
    if (in(lead, 0x81, 0x9F)) {
        lead_offset = 0x81;
    } else if (in(lead, 0xE0, 0xFC)) {
        lead_offset = 0xC1;
    } else {
        return REPLACEMENT;
    }
    // The trail byte 0x7F is not used, so the offset grows by one after it: 0x7E gives 62 and 0x80
    // gives 63.
    uint32_t trail_offset;
    if (in(trail, 0x40, 0x7E)) {
        trail_offset = 0x40;
    } else if (in(trail, 0x80, 0xFC)) {
        trail_offset = 0x41;
    } else {
        return REPLACEMENT;
    }
    uint32_t p = (lead - lead_offset) * 188 + (trail - trail_offset);
    // These pointers are computed, not looked up, so the test has to come before the index: F0 40
    // gives 47 * 188 = 8836, which is U+E000.
    if (in(p, SJIS_PRIVATE_FIRST, SJIS_PRIVATE_LAST)) return 0xE000 + p - SJIS_PRIVATE_FIRST;
    return or_replacement(index_entry(charset_data::jis0208_at, charset_data::JIS0208_COUNT, p));
}

// ---------------------------------------------------------------- decoders
//
// Error recovery never swallows a byte below 0x80: where a broken sequence ends in such a
// byte, it is decoded afresh, as the Encoding Standard does. A decoder that ate an ASCII
// byte after a stray lead byte would let a crafted lead byte hide the quote or backslash
// that follows it from the markup or script parser.

uint64_t decode_eucjp(const uint8_t* bytes, uint64_t n, CpBuf& out) {
    uint64_t answer = 1;
    uint64_t i = 0;
    while (i < n) {
        uint32_t b = bytes[i];
        if (b < 0x80) {
            mem::cp_push(out, b);
            i += 1;
        } else if (b == 0x8E) {
            // A lead byte at the very end has no partner and counts as one error; the same holds
            // for the other lead bytes below.
            if (i + 1 >= n) {
                error(out, answer);
                i += 1;
                continue;
            }
            uint32_t t = bytes[i + 1];
            if (in(t, 0xA1, 0xDF)) {
                // Needs no check for U+FFFD, since every trail byte in this range has a half-width
                // form.
                mem::cp_push(out, eucjp_zeichen(b, t, 0, 0));
                i += 2;
            } else {
                error(out, answer);
                i += t < 0x80 ? 1 : 2;
            }
        } else if (b == 0x8F) {
            if (i + 2 >= n) {  // fewer than two bytes follow: they are decoded afresh
                error(out, answer);
                i += 1;
                continue;
            }
            uint32_t t = bytes[i + 1];
            uint32_t u = bytes[i + 2];
            if (in(t, 0xA1, 0xFE) && in(u, 0xA1, 0xFE)) {
                put_checked(out, eucjp_zeichen(b, t, u, 1), answer);
                i += 3;
            } else {
                error(out, answer);
                // Skips up to the first ASCII byte of the broken sequence: 8F 41 uses one byte, 8F
                // A1 41 two, and without ASCII all three go.
                i += t < 0x80 ? 1 : u < 0x80 ? 2 : 3;
            }
        } else if (in(b, 0xA1, 0xFE)) {
            if (i + 1 >= n) {
                error(out, answer);
                i += 1;
                continue;
            }
            uint32_t t = bytes[i + 1];
            if (t < 0x80) {
                error(out, answer);
                i += 1;
            } else if (in(t, 0xA1, 0xFE)) {
                // A well-formed pair missing from the index gives one U+FFFD and uses both bytes,
                // since the trail byte is not ASCII.
                put_checked(out, eucjp_zeichen(b, t, 0, 0), answer);
                i += 2;
            } else {
                error(out, answer);
                i += 2;
            }
        } else {
            // Reached by 0x80 to 0x8D, 0x90 to 0xA0 and 0xFF, which start nothing in EUC-JP.
            error(out, answer);
            i += 1;
        }
    }
    return answer;
}

uint64_t decode_euckr(const uint8_t* bytes, uint64_t n, CpBuf& out) {
    uint64_t answer = 1;
    uint64_t i = 0;
    while (i < n) {
        uint32_t b = bytes[i];
        if (b < 0x80) {
            mem::cp_push(out, b);
            i += 1;
            continue;
        }
        // 0x80 and 0xFF are no lead bytes, and a lead byte at the end lacks its trail byte.
        if (!in(b, 0x81, 0xFE) || i + 1 >= n) {
            error(out, answer);
            i += 1;
            continue;
        }
        uint32_t t = bytes[i + 1];
        // Trail bytes may be ASCII letters here, so the pair is tried first. If it has no
        // character, put_pair uses the lead byte alone: B0 20 gives U+FFFD and then a space.
        uint32_t cp = in(t, 0x41, 0xFE) ? euckr_zeichen(b, t) : REPLACEMENT;
        i += put_pair(out, cp, t, answer);
    }
    return answer;
}

uint64_t decode_big5(const uint8_t* bytes, uint64_t n, CpBuf& out) {
    uint64_t answer = 1;
    uint64_t i = 0;
    while (i < n) {
        uint32_t b = bytes[i];
        if (b < 0x80) {
            mem::cp_push(out, b);
            i += 1;
            continue;
        }
        if (!in(b, 0x81, 0xFE) || i + 1 >= n) {
            error(out, answer);
            i += 1;
            continue;
        }
        uint32_t t = bytes[i + 1];
        uint64_t p = big5_zeiger(b, t);
        // The four pointers whose pairs decode to a letter and a combining mark.
        uint32_t base = 0;
        uint32_t mark = 0;
        // These pairs have to be caught before the index lookup, which can give one code point
        // only. Pointer 1133 is 7 * 157 + 34, the bytes 88 62.
        switch (p) {
            case 1133: base = 0x00CA, mark = 0x0304; break;
            case 1135: base = 0x00CA, mark = 0x030C; break;
            case 1164: base = 0x00EA, mark = 0x0304; break;
            case 1166: base = 0x00EA, mark = 0x030C; break;
            default: break;
        }
        // base is never 0 for the four special pointers, so 0 can stand for an ordinary pair.
        if (base != 0) {
            mem::cp_push(out, base);
            mem::cp_push(out, mark);
            i += 2;
            continue;
        }
        uint32_t cp = p == NO_POINTER
                          ? REPLACEMENT
                          : or_replacement(index_entry(charset_data::big5_at, charset_data::BIG5_COUNT, p));
        i += put_pair(out, cp, t, answer);
    }
    return answer;
}

uint64_t decode_sjis(const uint8_t* bytes, uint64_t n, CpBuf& out) {
    uint64_t answer = 1;
    uint64_t i = 0;
    while (i < n) {
        uint32_t b = bytes[i];
        // 0x80 stands for itself in Shift_JIS, so the limit is one higher than in the other
        // decoders; encode_sjis does the same.
        if (b <= 0x80) {
            mem::cp_push(out, b);
            i += 1;
        } else if (in(b, 0xA1, 0xDF)) {
            // One-byte katakana. This range lies between the two lead byte ranges, so it cannot be
            // confused with the start of a pair.
            mem::cp_push(out, HALFWIDTH_KATAKANA + b - 0xA1);
            i += 1;
        } else if (in(b, 0x81, 0x9F) || in(b, 0xE0, 0xFC)) {
            if (i + 1 >= n) {
                error(out, answer);
                i += 1;
                continue;
            }
            uint32_t t = bytes[i + 1];
            uint32_t cp = (in(t, 0x40, 0x7E) || in(t, 0x80, 0xFC)) ? sjis_zeichen(b, t) : REPLACEMENT;
            i += put_pair(out, cp, t, answer);
        } else {
            // Reached by 0xA0 and by 0xFD to 0xFF.
            error(out, answer);
            i += 1;
        }
    }
    return answer;
}

uint64_t decode_iso2022jp(const uint8_t* bytes, uint64_t n, CpBuf& out) {
    constexpr uint32_t MODE_ASCII = 0;
    constexpr uint32_t MODE_ROMAN = 1;
    constexpr uint32_t MODE_JIS0208 = 2;
    constexpr uint32_t MODE_KATAKANA = 3;
    constexpr uint32_t NO_LEAD = 0;  // a pending lead byte is always 0x21..0x7E

    // mode and lead carry over from byte to byte: escape sequences switch the mode, and in the JIS
    // X 0208 mode lead holds the first half of a pair until the second arrives.
    uint64_t answer = 1;
    uint32_t mode = MODE_ASCII;
    uint32_t lead = NO_LEAD;
    uint64_t i = 0;
    while (i < n) {
        uint32_t b = bytes[i];
        // Tested before the mode, so an escape sequence takes effect in all modes, even between
        // the two bytes of a pair.
        if (b == 0x1B) {
            uint32_t next = MODE_ASCII;
            bool known = false;
            // All three bytes of the sequence must be present; a cut-off one stays unknown and is
            // reported as an error.
            if (i + 2 < n) {
                uint32_t b1 = bytes[i + 1];
                uint32_t b2 = bytes[i + 2];
                known = true;
                if (b1 == 0x28 && b2 == 0x42) {
                    next = MODE_ASCII;
                } else if (b1 == 0x28 && b2 == 0x4A) {
                    next = MODE_ROMAN;
                } else if (b1 == 0x28 && b2 == 0x49) {
                    next = MODE_KATAKANA;
                } else if (b1 == 0x24 && (b2 == 0x40 || b2 == 0x42)) {
                    next = MODE_JIS0208;
                } else {
                    known = false;
                }
            }
            if (known) {
                // A lead byte cut off by an escape sequence is lost: that is an error.
                if (lead != NO_LEAD) error(out, answer);
                lead = NO_LEAD;
                mode = next;
                i += 3;
            } else {
                error(out, answer);  // the bytes after it are decoded afresh; a lead stays pending
                i += 1;
            }
            continue;
        }
        if (mode == MODE_JIS0208) {
            if (lead == NO_LEAD) {
                if (in(b, 0x21, 0x7E)) {
                    lead = b;
                } else if (b == 0x0A || b == 0x0D) {
                    mem::cp_push(out, b);
                    // A line break also ends the two-byte mode, so the next line is read as ASCII
                    // unless a new escape sequence comes.
                    mode = MODE_ASCII;
                } else {
                    error(out, answer);
                }
            } else {
                if (in(b, 0x21, 0x7E)) {
                    // The same index as EUC-JP, with bytes counted from 0x21 instead of 0xA1: 24
                    // 22 gives 3 * 94 + 1 = 283, as A4 A2 does there.
                    uint64_t p = (lead - 0x21) * 94 + (b - 0x21);
                    put_checked(out,
                                or_replacement(index_entry(charset_data::jis0208_at,
                                                           charset_data::JIS0208_COUNT, p)),
                                answer);
                } else {
                    error(out, answer);
                }
                lead = NO_LEAD;
            }
        } else if (mode == MODE_KATAKANA) {
            if (in(b, 0x21, 0x5F)) {
                // 0x21 to 0x5F cover U+FF61 to U+FF9F, so 0x31 gives U+FF71.
                mem::cp_push(out, HALFWIDTH_KATAKANA + b - 0x21);
            } else if (b == 0x0A || b == 0x0D) {
                mem::cp_push(out, b);
                mode = MODE_ASCII;
            } else {
                error(out, answer);
            }
        } else if (b >= 0x80) {
            error(out, answer);
        } else if (mode == MODE_ROMAN && b == 0x5C) {
            mem::cp_push(out, 0x00A5);
        } else if (mode == MODE_ROMAN && b == 0x7E) {
            mem::cp_push(out, 0x203E);
        } else {
            mem::cp_push(out, b);
        }
        i += 1;
    }
    // Input that ends halfway through a pair would otherwise lose its last byte without an error.
    if (lead != NO_LEAD) error(out, answer);
    return answer;
}

// ---------------------------------------------------------------- encoders

uint32_t rueck_zeiger(uint32_t encoding, uint32_t cp) {
    // keys holds code points in rising order and pointers the index pointer at the same position,
    // so the place found in one is read from the other. The binary search depends on that order.
    // Encodings without such tables answer NO_POINTER.
    EntryReader keys;
    EntryReader pointers;
    uint64_t count;
    switch (encoding) {
        case ENC_EUC_JP:
            keys = charset_data::jis0208_rcp_at;
            pointers = charset_data::jis0208_rzg_at;
            count = charset_data::JIS0208_RCP_COUNT;
            break;
        case ENC_SHIFT_JIS:
            keys = charset_data::sjis_rcp_at;
            pointers = charset_data::sjis_rzg_at;
            count = charset_data::SJIS_RCP_COUNT;
            break;
        case ENC_EUC_KR:
            keys = charset_data::euckr_rcp_at;
            pointers = charset_data::euckr_rzg_at;
            count = charset_data::EUCKR_RCP_COUNT;
            break;
        case ENC_BIG5:
            keys = charset_data::big5_rcp_at;
            pointers = charset_data::big5_rzg_at;
            count = charset_data::BIG5_RCP_COUNT;
            break;
        default:
            return NO_POINTER;
    }
    uint64_t lo = 0;
    uint64_t hi = count;
    while (lo < hi) {  // at most 15 probes for 17,048 keys
        uint64_t mid = lo + (hi - lo) / 2;
        uint32_t key = index_entry(keys, count, mid);
        if (key == cp) return index_entry(pointers, count, mid);
        if (key < cp) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return NO_POINTER;
}

// Like put2 below, answers the number of bytes written, which the encoders return as their own
// result.
static uint64_t put1(uint8_t* out, uint32_t b) {
    out[0] = static_cast<uint8_t>(b);
    return 1;
}

static uint64_t put2(uint8_t* out, uint32_t b0, uint32_t b1) {
    out[0] = static_cast<uint8_t>(b0);
    out[1] = static_cast<uint8_t>(b1);
    return 2;
}

uint64_t encode_sjis(uint32_t cp, uint8_t* out) {
    if (cp <= 0x80) return put1(out, cp);
    if (in(cp, 0xFF61, 0xFF9F)) return put1(out, cp - 0xFF61 + 0xA1);
    // The yen sign and the overline are written as 0x5C and 0x7E. This does not reverse:
    // decode_sjis reads these bytes as backslash and tilde.
    if (cp == 0x00A5) return put1(out, 0x5C);
    if (cp == 0x203E) return put1(out, 0x7E);
    // The minus sign is looked up as the full-width hyphen-minus, so the change has to come before
    // the search.
    if (cp == 0x2212) cp = 0xFF0D;
    uint32_t p = rueck_zeiger(ENC_SHIFT_JIS, cp);
    if (p == NO_POINTER) return 0;
    uint32_t lead = p / 188;
    uint32_t trail = p % 188;
    // Undoes the offsets of sjis_zeichen, stepping over the gaps at row 31 (0x1F) and column 63
    // (0x3F). Pointer 283 is row 1, column 95, and gives 0x82 and 95 + 0x41 = 0xA0.
    return put2(out, lead + (lead < 0x1F ? 0x81 : 0xC1), trail + (trail < 0x3F ? 0x40 : 0x41));
}

uint64_t encode_eucjp(uint32_t cp, uint8_t* out) {
    if (cp < 0x80) return put1(out, cp);
    if (cp == 0x00A5) return put1(out, 0x5C);
    if (cp == 0x203E) return put1(out, 0x7E);
    // Half-width katakana take the 0x8E prefix and bypass the index: U+FF71 gives 8E B1.
    if (in(cp, 0xFF61, 0xFF9F)) return put2(out, 0x8E, cp - 0xFF61 + 0xA1);
    if (cp == 0x2212) cp = 0xFF0D;
    uint32_t p = rueck_zeiger(ENC_EUC_JP, cp);
    if (p == NO_POINTER) return 0;
    // Pointer 283 splits into row 3 and column 1, giving A4 A2. Three-byte forms are read by
    // decode_eucjp but not written here.
    return put2(out, p / 94 + 0xA1, p % 94 + 0xA1);
}

uint64_t encode_euckr(uint32_t cp, uint8_t* out) {
    if (cp < 0x80) return put1(out, cp);
    uint32_t p = rueck_zeiger(ENC_EUC_KR, cp);
    if (p == NO_POINTER) return 0;
    // Reverses euckr_zeichen: 9026 is row 47, column 96, giving B0 A1.
    return put2(out, p / 190 + 0x81, p % 190 + 0x41);
}

uint64_t encode_big5(uint32_t cp, uint8_t* out) {
    if (cp < 0x80) return put1(out, cp);
    uint32_t p = rueck_zeiger(ENC_BIG5, cp);
    if (p == NO_POINTER) return 0;
    uint32_t trail = p % 157;
    // Columns 0 to 62 lie from 0x40 and the rest from 0xA1, so column 62 gives 0x7E and column 63
    // gives 0x3F + 0x62 = 0xA1.
    return put2(out, p / 157 + 0x81, trail + (trail < 0x3F ? 0x40 : 0x62));
}

}  // namespace charset

// Style sheet bytes to rules: decoding, parsing and rule collection of one sheet.
#include "css/cv.h"
#include "css/sheet_bytes.h"
#include "encoding/charset.h"
#include "encoding/transcode.h"
#include "page/page.h"

namespace page {

// UTF-8 sheets (the usual case: no @charset naming another encoding, no UTF-16 byte order mark)
// go through the validating decoder pages use, one U+FFFD per maximal ill-formed subpart; others
// through their encoding's decoder.
void decode_bytes(const uint8_t* bytes, uint64_t len, CpBuf& out) {
    static const uint8_t utf8[] = "utf-8";
    mem::cp_clear(out);
    if (!bytes || len == 0) return;
    bool bom16 = len >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE));
    bool bom8 = len >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
    if (bom16 || (!bom8 && sheet_bytes::fallback_encoding(bytes, len, nullptr, 0, utf8, sizeof utf8 - 1) !=
                               charset::ENC_UTF_8)) {
        (void)sheet_bytes::decode(bytes, len, nullptr, 0, utf8, sizeof utf8 - 1, out);
        return;
    }
    if (bom8) bytes += 3, len -= 3;
    Buf clean;
    mem::buf_init(clean);
    transcode::utf8_sanitize(bytes, len, clean);
    mem::cp_reserve(out, clean.len);
    if (out.cap < clean.len) {
        mem::buf_free(clean);
        return;  // no memory: the sheet is empty
    }
    // Well-formed now: lead bytes tell the length, continuation bytes carry six bits each.
    const uint8_t* p = clean.ptr;
    for (uint64_t i = 0; i < clean.len;) {
        uint8_t b = p[i];
        uint32_t c = b, n = 0;
        if (b >= 0xF0) c = b & 0x07, n = 3;
        else if (b >= 0xE0) c = b & 0x0F, n = 2;
        else if (b >= 0xC0) c = b & 0x1F, n = 1;
        if (i + n >= clean.len) break;
        for (uint32_t k = 1; k <= n; k++) c = c << 6 | (p[i + k] & 0x3F);
        out.ptr[out.len++] = c;
        i += n + 1;
    }
    mem::buf_free(clean);
}

Cv* sheet_whole(const CpBuf& text) {
    CssTokens t = tok::tokens_new();
    tok::tokenize_ptr(t, text.ptr, text.len);
    CvParser p;
    cv::parser_new(p, t);
    Result<Cv*> r = cv::parse_stylesheet(p);
    tok::tokens_free(t);
    return r.status ? nullptr : r.value;
}

uint32_t add_sheet(Cv* sheet, uint32_t origin, uint32_t& order, Names& names, CpBuf& scratch,
                   const MediaState& media, Rule*& head, Rule*& tail) {
    if (!sheet) return 0;  // a sheet that did not parse adds nothing
    uint32_t next = order;
    Result<Rule*> r = cascade::collect_rules_media(sheet, origin, order, names, scratch, next, media);
    if (r.status) {
        head = nullptr;
        tail = nullptr;
        return r.status;
    }
    order = next;
    cascade::append_chain(tail, r.value, head);
    return 0;
}

}  // namespace page

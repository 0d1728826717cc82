// Style sheet bytes to rules: decoding, parsing and rule collection of one sheet.
#include "css/cv.h"
#include "css/sheet_bytes.h"
#include "page/page.h"

namespace page {

void decode_bytes(const uint8_t* bytes, uint64_t len, CpBuf& out) {
    static const uint8_t utf8[] = "utf-8";
    (void)sheet_bytes::decode(bytes, len, nullptr, 0, utf8, sizeof utf8 - 1, out);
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

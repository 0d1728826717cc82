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

namespace {

bool space_cp(uint32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Whether the code points of m from i on start with the lower-case ASCII word w.
bool starts_with(const Chain* m, uint64_t i, uint64_t end, const char* w) {
    for (; *w; w++, i++) {
        if (i >= end) return false;
        uint32_t c = node::chain_at(m, i);
        if (c >= 'A' && c <= 'Z') c += 0x20;
        if (c != uint32_t(uint8_t(*w))) return false;
    }
    return true;
}

// One entry of a media list, i..end: rejected when it names a media type other than a screen's.
bool fremder_typ(const Chain* m, uint64_t i, uint64_t end) {
    while (i < end && space_cp(node::chain_at(m, i))) i++;
    if (i >= end || starts_with(m, i, end, "not")) return false;
    if (starts_with(m, i, end, "only")) {
        i += 4;
        while (i < end && space_cp(node::chain_at(m, i))) i++;
    }
    static const char* const foreign[] = {"print", "speech", "aural", "braille", "embossed", "tty", "projection", "handheld"};
    for (const char* w : foreign)
        if (starts_with(m, i, end, w)) return true;
    return false;
}

}  // namespace

bool medien_fuer_schirm(const Chain* media) {
    const uint64_t n = node::chain_len(media);
    bool blank = true;
    for (uint64_t i = 0; i < n && blank; i++) blank = space_cp(node::chain_at(media, i));
    if (blank) return true;
    // An entry counts only when it starts before the end: a trailing comma adds none.
    for (uint64_t start = 0; start < n;) {
        uint64_t end = start;
        while (end < n && node::chain_at(media, end) != ',') end++;
        if (!fremder_typ(media, start, end)) return true;
        start = end + 1;
    }
    return false;
}

namespace {

// The lists of a sliced parse, where the collector sees them across the breaths between steps.
struct SheetRoots {
    Cv* sheet;
    Cv* block;
    Cv* rule;
};
SheetRoots sheet_roots = {nullptr, nullptr, nullptr};
bool sheet_roots_ok = false;

bool sheet_roots_auf() {
    if (sheet_roots_ok) return true;
    Cv** slot[] = {&sheet_roots.sheet, &sheet_roots.block, &sheet_roots.rule};
    for (uint32_t i = 0; i < 3; i++)
        if (gc::root_add(slot[i]) != 0) {
            for (uint32_t k = 0; k < i; k++) gc::root_remove(slot[k]);
            return false;
        }
    sheet_roots_ok = true;
    return true;
}

}  // namespace

void sheetrun_new(SheetRun& r) {
    r.tokens = tok::tokens_new();
    r.p = CvParser{&r.tokens, 0, 0, 0};
    r.sheet = nullptr;
    cv::halb_neu(r.half);
    r.more = 0;
}

void sheetrun_free(SheetRun& r) {
    tok::tokens_free(r.tokens);
    r.sheet = nullptr;
    cv::halb_neu(r.half);
    r.more = 0;
}

uint32_t sheet_start(SheetRun& r, const CpBuf& text) {
    tok::tokenize_ptr(r.tokens, text.ptr, text.len);
    cv::parser_new(r.p, r.tokens);
    cv::halb_neu(r.half);
    Result<Cv*> l = cv::parse_stylesheet_start();
    if (l.status) return l.status;
    r.sheet = l.value;
    r.more = 1;
    return 0;
}

CvStep sheet_step(SheetRun& r, uint64_t deadline) {
    if (!r.more) return CvStep{0, 1};
    CvStep s = cv::parse_stylesheet_step(r.p, r.sheet, r.half, deadline);
    if (!s.status && s.finished) r.more = 0;
    return s;
}

Cv* sheet_whole(const CpBuf& text) {
    if (scheibe_budget == 0 || !sheet_roots_auf()) {
        CssTokens t = tok::tokens_new();
        tok::tokenize_ptr(t, text.ptr, text.len);
        CvParser p;
        cv::parser_new(p, t);
        Result<Cv*> r = cv::parse_stylesheet(p);
        tok::tokens_free(t);
        return r.status ? nullptr : r.value;
    }
    // In steps that end at the budget, with a breath after each; the tokenizing is one stretch.
    SheetRun run;
    sheetrun_new(run);
    const uint32_t saved = stelle;
    stelle_setzen(14);
    Cv* out = nullptr;
    if (sheet_start(run, text) == 0) {
        sheet_roots.sheet = run.sheet;
        page_atem();
        stelle_setzen(2);
        for (;;) {
            CvStep st = sheet_step(run, now_us() + scheibe_ziel());
            sheet_roots.block = run.half.block;
            sheet_roots.rule = run.half.rule;
            if (st.status) break;
            page_atem();
            if (st.finished) {
                out = run.sheet;
                break;
            }
        }
    }
    sheet_roots = {nullptr, nullptr, nullptr};
    sheetrun_free(run);
    stelle_setzen(saved);
    return out;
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

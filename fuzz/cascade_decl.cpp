// Arbitrary bytes as the contents of a declaration block, a media query list and a value: the
// block splitter with every shorthand, the media evaluator and the validity checks must end
// without a crash on any tree the CSS parser makes.
#include <cstdint>
#include <cstdlib>

#include "css/cascade_decl.h"
#include "css/cascade_media.h"
#include "css/cv.h"
#include "css/tok.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    static CssTokens t = tok::tokens_new();
    CpBuf cps{};
    for (size_t i = 0; i < size; i++) mem::cp_push(cps, data[i]);
    tok::tokenize_ptr(t, cps.ptr, cps.len);
    CvParser p;
    cv::parser_new(p, t);
    Result<Cv*> list = cv::parse_component_value_list(p);
    if (list.status) abort();
    Result<DeclVec*> decls = cascade::parse_block_declarations(list.value);
    if (decls.status) abort();
    for (uint64_t i = 0; i < cascade::decls_count(decls.value); i++) {
        const Decl* d = cascade::decls_at(decls.value, i);
        if (d->id >= cascade::prop_count && d->id != cascade::prop_custom && d->id != cascade::prop_deferred) abort();
    }
    (void)cascade::media_matches(list.value, cascade::media_new(800, 600));
    uint32_t id = size ? data[0] % cascade::prop_count : 0;
    Result<bool> ok = cascade::wert_gueltig(id, list.value);
    if (ok.status) abort();
    (void)cascade::wert_gueltig_grid_kurz(list.value, true);
    (void)cascade::wert_gueltig_grid_linien(list.value, 4);
    mem::cp_free(cps);
    return 0;
}

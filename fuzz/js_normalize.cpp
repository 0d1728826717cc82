// Normalizes arbitrary text in the four Unicode forms: the input's bytes taken in pairs as UTF-16
// code units (lone surrogates included), or three bytes to a code point below U+110000 when the
// first byte is even, so that long runs of marks and rare decompositions occur. Each form must
// be stable (normalizing its own result changes nothing) and the forms must agree with each
// other as UAX #15 requires: NFC(NFD(s)) = NFC(s), NFD(NFC(s)) = NFD(s), NFKC(NFKD(s)) = NFKC(s),
// and NFKD(NFC(s)) = NFKD(s).
#include <cstdint>
#include <cstdlib>

#include "foundation/gc.h"
#include "js/builtins/builtin2.h"
#include "js/interp/interp.h"
#include "js/value/val.h"

namespace {

val::Realm* g_realm = nullptr;  // a root of the heap
interp::InterpCtx g_ctx;

uint64_t form(uint64_t str, uint32_t f) {
    Result<uint64_t> r = builtin2::normalize_str(g_realm, str, f);
    if (!r.ok() || g_ctx.state != interp::ST_NORMAL || !val::is_string(r.value)) abort();
    return r.value;
}

void push(val::JsStr* s, uint32_t unit) {
    if (val::str_push(s, unit) != STATUS_OK) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_realm == nullptr) {
        if (gc::heap_init(nullptr) != STATUS_OK || gc::root_add(&g_realm) != STATUS_OK) abort();
        Result<val::Realm*> r = val::realm_new();
        if (!r.ok() || !interp::ctx_new(&g_ctx).ok()) abort();
        g_realm = r.value;
        val::realm_set_ctx(g_realm, &g_ctx);
    }
    if (size == 0) return 0;
    Result<val::JsStr*> s = val::str_new(g_realm);
    if (!s.ok()) abort();
    if (data[0] & 1) {
        for (size_t i = 1; i + 1 < size; i += 2) push(s.value, uint32_t(data[i]) | (uint32_t(data[i + 1]) << 8));
    } else {
        for (size_t i = 1; i + 2 < size; i += 3) {
            uint32_t cp = (uint32_t(data[i]) | (uint32_t(data[i + 1]) << 8) | (uint32_t(data[i + 2]) << 16)) % 0x110000;
            if (cp >= 0x10000) {
                push(s.value, 0xD800 + ((cp - 0x10000) >> 10));
                push(s.value, 0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                push(s.value, cp);
            }
        }
    }
    const uint64_t str = val::as_value(s.value);
    const uint64_t nfc = form(str, 0);
    const uint64_t nfd = form(str, 1);
    const uint64_t nfkc = form(str, 2);
    const uint64_t nfkd = form(str, 3);
    if (!val::str_equal(form(nfc, 0), nfc) || !val::str_equal(form(nfd, 1), nfd)) abort();
    if (!val::str_equal(form(nfkc, 2), nfkc) || !val::str_equal(form(nfkd, 3), nfkd)) abort();
    if (!val::str_equal(form(nfd, 0), nfc) || !val::str_equal(form(nfc, 1), nfd)) abort();
    if (!val::str_equal(form(nfkd, 2), nfkc) || !val::str_equal(form(nfc, 3), nfkd)) abort();
    return 0;
}

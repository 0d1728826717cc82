// Runs the URI functions and escape/unescape over arbitrary text: the input's bytes taken in
// pairs as UTF-16 code units (so lone surrogates and stray "%" occur freely), or one unit per byte
// when the first byte is even. Every call must answer a string or throw a URIError, and the round
// trips must hold: decodeURIComponent(encodeURIComponent(s)) and unescape(escape(s)) give s back
// whenever the encoding succeeded.
#include <cstdint>
#include <cstdlib>

#include "foundation/gc.h"
#include "js/builtins/builtin2.h"
#include "js/interp/interp.h"
#include "js/value/val.h"

namespace {

constexpr uint64_t ID_ENCODE_COMPONENT = 1012;
constexpr uint64_t ID_DECODE_URI = 1013;
constexpr uint64_t ID_DECODE_COMPONENT = 1014;
constexpr uint64_t ID_ESCAPE = 1015;
constexpr uint64_t ID_UNESCAPE = 1016;

val::Realm* g_realm = nullptr;  // a root of the heap
interp::InterpCtx g_ctx;

// The answer of one function: the string, or 0 after a throw (which must be a URIError).
uint64_t call(uint64_t id, uint64_t str) {
    Result<interp::Args*> a = interp::args_new(g_realm);
    if (!a.ok() || gc::vec_push(a.value, str) != STATUS_OK) abort();
    Result<uint64_t> r = builtin2::uri_fn(g_realm, id, a.value);
    if (!r.ok()) abort();
    if (g_ctx.state != interp::ST_NORMAL) {
        const val::JsObj* e = val::as_obj(g_realm->completion);
        if (e == nullptr || e->cls != val::CLS_ERROR || id == ID_ESCAPE || id == ID_UNESCAPE) abort();
        g_ctx.state = interp::ST_NORMAL;
        return 0;
    }
    if (!val::is_string(r.value)) abort();
    return r.value;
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
        for (size_t i = 1; i + 1 < size; i += 2) {
            if (val::str_push(s.value, uint32_t(data[i]) | (uint32_t(data[i + 1]) << 8)) != STATUS_OK) abort();
        }
    } else {
        for (size_t i = 1; i < size; i++) {
            if (val::str_push(s.value, data[i]) != STATUS_OK) abort();
        }
    }
    const uint64_t str = val::as_value(s.value);
    (void)call(ID_DECODE_URI, str);
    (void)call(ID_DECODE_COMPONENT, str);
    const uint64_t unescaped = call(ID_UNESCAPE, str);
    if (val::str_len(unescaped) > val::str_len(str)) abort();
    if (!val::str_equal(call(ID_UNESCAPE, call(ID_ESCAPE, str)), str)) abort();
    const uint64_t encoded = call(ID_ENCODE_COMPONENT, str);
    if (encoded != 0 && !val::str_equal(call(ID_DECODE_COMPONENT, encoded), str)) abort();
    return 0;
}

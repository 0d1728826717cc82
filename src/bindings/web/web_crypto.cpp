// crypto.getRandomValues and crypto.randomUUID, over the operating system's random source
// (nothing is seeded or kept in the page). getRandomValues takes the integer typed arrays only
// and at most 65,536 bytes a call, as WebCrypto asks.
#include "bindings/web/web.h"
#include "js/objects/typed.h"
#include "platform/random.h"

namespace webjs {

namespace {

// Fills script-visible buffers with system randomness. m3_random_values checks the array, then
// copies random bytes through a stack block into its buffer; m3_uuid turns sixteen bytes into text
// in the shared scratch buffer w.cp. Both report a source without data through source_failed, as
// an OperationError.
constexpr uint64_t CHUNK = 4096;

Result<uint64_t> source_failed(Realm* realm) {
    return domjs::dom_throw_named(realm, "OperationError", 14, "the system's random source failed", 33);
}

}  // namespace

uint32_t m3_hex(uint32_t v) { return v < 10 ? '0' + v : 'a' + (v - 10); }

Result<uint64_t> m3_random_values(WebState& w, Realm* realm, Args* args) {
    (void)w;
    const uint64_t a = arg(realm, args, 0);
    JsObj* o = val::as_obj(a);
    if (!o || (o->cls != val::CLS_TYPED_ARRAY && o->cls != val::CLS_DATA_VIEW))
        return type_err(realm, "getRandomValues braucht ein typisiertes Feld", 44);
    // This relies on the order of the kind constants: every kind from K_FLOAT32 upward is refused.
    if (o->cls == val::CLS_DATA_VIEW || typed::ta_kind(o) >= typed::K_FLOAT32)
        return domjs::dom_throw_named(realm, "TypeMismatchError", 17, "getRandomValues needs an integer array", 38);
    const uint64_t size = typed::ta_elem_size(typed::ta_kind(o));
    const uint64_t bytes = typed::ta_len(o) * size;  // the length is bounded by the buffer's
    if (bytes > RANDOM_QUOTA)
        return domjs::dom_throw_named(realm, "QuotaExceededError", 18,
                                      "getRandomValues fills 65536 bytes at most", 41);
    JsObj* buffer = typed::ta_buffer(o);
    // An empty or detached array is handed back untouched, without asking the random source.
    if (bytes == 0 || !buffer || typed::ab_detached(buffer)) return {STATUS_OK, a};
    const uint64_t base = typed::ta_offset(o);
    uint8_t chunk[CHUNK];
    for (uint64_t done = 0; done < bytes; done += CHUNK) {
        // The last round takes the remainder: 10000 bytes go as 4096, 4096 and 1808.
        const uint64_t n = bytes - done < CHUNK ? bytes - done : CHUNK;
        if (rng::random_source(chunk, n) == rng::SOURCE_NONE) return source_failed(realm);
        for (uint64_t i = 0; i < n; i++) typed::buf_set_byte(buffer->elems, base + done + i, chunk[i]);
    }
    return {STATUS_OK, a};
}

Result<uint64_t> m3_uuid(WebState& w, Realm* realm) {
    uint8_t b[16];
    if (rng::random_source(b, 16) == rng::SOURCE_NONE) return source_failed(realm);
    // The high four bits are replaced and the low four stay random: 0xAB becomes 0x4B.
    b[6] = uint8_t((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = uint8_t((b[8] & 0x3F) | 0x80);  // variant 10
    CpBuf& t = w.cp;
    t.len = 0;
    for (uint64_t i = 0; i < 16; i++) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping, 36 characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) mem::cp_push(t, '-');
        mem::cp_push(t, m3_hex(b[i] >> 4));
        mem::cp_push(t, m3_hex(b[i] & 15));
    }
    return cp_to_js(realm, t);
}

}  // namespace webjs

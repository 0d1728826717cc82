// Matches an arbitrary pattern against an arbitrary text under the matcher's budgets: byte 0
// chooses the flags (bits as "dgimsuvy"), byte 1 the pattern's length in bytes, then the pattern
// and the text, both one UTF-16 unit per byte; byte 2's high bit repeats the text 64 times so that
// catastrophic patterns meet long subjects. Exec must end, with a match array or null, or with a
// pending SyntaxError for a pattern that does not compile; large group counts and deep nesting
// included.
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>

#include "js/js_host.h"
#include "js/regexp/regexp.h"

namespace {

val::JsStr* text_of(val::Realm* realm, const uint8_t* data, size_t size, int times) {
    Result<val::JsStr*> s = val::str_new(realm);
    if (!s.ok()) return nullptr;
    for (int t = 0; t < times; t++)
        for (size_t i = 0; i < size; i++)
            if (val::str_push(s.value, data[i]) != STATUS_OK) return nullptr;
    return s.value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static js_host::Host* h = nullptr;
    static uint64_t runs = 0;
    if (size < 3) return 0;
    if (!h) {
        struct rlimit r;
        if (getrlimit(RLIMIT_STACK, &r) == 0 && r.rlim_cur != RLIM_INFINITY && r.rlim_cur < (16u << 20)) {
            r.rlim_cur = r.rlim_max == RLIM_INFINITY || r.rlim_max > (16u << 20) ? (16u << 20) : r.rlim_max;
            (void)setrlimit(RLIMIT_STACK, &r);
        }
        h = js_host::host_open(0);
        if (!h) abort();
        if (!js_host::host_new_realm(*h)) abort();
    }
    if (++runs % 5000 == 0 && !js_host::host_new_realm(*h)) return 0;
    val::Realm* realm = h->realm;
    static const char LETTERS[] = "dgimsuvy";
    Result<val::JsStr*> flags = val::str_new(realm);
    if (!flags.ok()) return 0;
    for (int b = 0; b < 8; b++)
        if ((data[0] >> b) & 1)
            if (val::str_push(flags.value, uint32_t(LETTERS[b])) != STATUS_OK) return 0;
    size_t plen = data[1];
    const uint8_t* rest = data + 3;
    size_t left = size - 3;
    if (plen > left) plen = left;
    val::JsStr* pattern = text_of(realm, rest, plen, 1);
    val::JsStr* text = text_of(realm, rest + plen, left - plen, (data[2] & 0x80) ? 64 : 1);
    if (pattern == nullptr || text == nullptr) return 0;
    Result<uint64_t> r = regexp::make_regexp(realm, val::as_value(pattern), val::as_value(flags.value));
    if (!r.ok()) return 0;
    if (h->ctx.state != 0) {
        h->ctx.state = 0;
        return 0;
    }
    for (int round = 0; round < 2; round++) {  // a global or sticky exec twice: from lastIndex
        Result<uint64_t> m = regexp::regexp_exec(realm, r.value, val::as_value(text));
        if (!m.ok()) return 0;
        if (h->ctx.state != 0) {
            h->ctx.state = 0;  // the stack's RangeError is the only exec may throw here
            return 0;
        }
        if (!val::is_null(m.value) && val::as_obj(m.value) == nullptr) abort();
    }
    // The protocol loops that keep lastIndex to themselves: a global replace, split and match.
    const uint64_t bits = val::as_regexp(r.value)->re_bits;
    const uint8_t full_unicode = (bits & (regexp::FLAG_U | regexp::FLAG_V)) != 0;
    Result<val::JsStr*> with = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("<>"), 2);
    if (!with.ok()) return 0;
    Result<uint64_t> rep = regexp::do_replace(realm, r.value, val::as_value(text), val::as_value(with.value),
                                              (bits & regexp::FLAG_G) != 0, full_unicode);
    if (!rep.ok()) return 0;
    h->ctx.state = 0;
    Result<uint64_t> sp =
        regexp::do_split(realm, r.value, val::as_value(text), val::realm_undefined(realm), full_unicode);
    if (!sp.ok()) return 0;
    h->ctx.state = 0;
    return 0;
}

// Compiles arbitrary bytes as a regular expression: byte 0 chooses the flags (each bit one letter
// of "dgimsuvy"; u with v is refused like any invalid flags text), bit 7 of byte 1 reads the rest
// as UTF-16 code units (little-endian pairs, lone surrogates included) instead of one unit per
// byte. Whatever the text, the compile must end with a RegExp whose node links, class runs and
// group numbers stay inside their vectors, or with exactly one pending SyntaxError.
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>

#include "js/js_host.h"
#include "js/regexp/regexp.h"

namespace {

val::JsStr* text_of(val::Realm* realm, const uint8_t* data, size_t size, bool wide) {
    Result<val::JsStr*> s = val::str_new(realm);
    if (!s.ok()) return nullptr;
    for (size_t i = 0; i < size; i += wide ? 2 : 1) {
        uint32_t u = data[i];
        if (wide) u |= uint32_t(i + 1 < size ? data[i + 1] : 0) << 8;
        if (val::str_push(s.value, u) != STATUS_OK) return nullptr;
    }
    return s.value;
}

void check(const val::JsRegExp* re) {
    const uint64_t words = gc::vec_len(re->re_prog);
    if (words % regexp::NODE_WORDS != 0 || words == 0) abort();
    const uint64_t nodes = words / regexp::NODE_WORDS;
    const uint64_t ranges = gc::vec_len(re->re_aux) / 2;
    if (re->node >= nodes) abort();
    for (uint64_t n = 1; n < nodes; n++) {
        uint64_t kind = regexp::nf(re->re_prog, n, 0);
        if (kind > regexp::RE_LOOK) abort();
        if (regexp::nf(re->re_prog, n, regexp::W_NEXT) >= nodes) abort();
        if (regexp::nf(re->re_prog, n, regexp::W_ALT) >= nodes) abort();
        if (regexp::nf(re->re_prog, n, regexp::W_BODY) >= nodes) abort();
        if (kind == regexp::RE_CLASS &&
            regexp::nf(re->re_prog, n, 1) + regexp::nf(re->re_prog, n, 2) > ranges)
            abort();
        if (kind == regexp::RE_REPEAT && regexp::nf(re->re_prog, n, 8) > re->re_groups) abort();
        if (kind == regexp::RE_BACKREF && regexp::nf(re->re_prog, n, 7) > re->re_groups) abort();
    }
    uint64_t names = gc::vec_len(re->re_names);
    if (names != 0 && names != re->re_groups + 1) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static js_host::Host* h = nullptr;
    static uint64_t runs = 0;
    if (size < 2) return 0;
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
    val::JsStr* pattern = text_of(realm, data + 2, size - 2, (data[1] & 0x80) != 0);
    if (pattern == nullptr) return 0;
    Result<uint64_t> r = regexp::make_regexp(realm, val::as_value(pattern), val::as_value(flags.value));
    if (!r.ok()) return 0;  // out of memory is no fault of the input
    if (h->ctx.state != 0) {
        if (val::as_regexp(r.value) != nullptr) abort();
        h->ctx.state = 0;
        return 0;
    }
    const val::JsRegExp* re = val::as_regexp(r.value);
    if (re == nullptr) abort();
    check(re);
    return 0;
}

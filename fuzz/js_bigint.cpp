// Parses arbitrary text as BigInt text (the input's bytes, one code unit each, split at the first
// byte 0xFF into two operands), runs every operation on the values that parse, and prints the
// results. Whatever the text, parsing answers a BigInt or no value, printing gives back text that
// parses to the same value in radix 10 and 16, and the arithmetic identities hold:
// (x / y) * y + x % y = x, x + y - y = x, ~~x = x, and x << s >> s = x.
#include <cstdint>
#include <cstdlib>

#include "foundation/gc.h"
#include "js/objects/bigint.h"
#include "js/interp/interp.h"
#include "js/value/val.h"

namespace {

val::Realm* g_realm = nullptr;  // a root of the heap
interp::InterpCtx g_ctx;

uint64_t text_of(const uint8_t* data, size_t size) {
    Result<val::JsStr*> s = val::str_new(g_realm);
    if (!s.ok()) abort();
    for (size_t i = 0; i < size; i++)
        if (val::str_push(s.value, data[i]) != STATUS_OK) abort();
    return val::as_value(s.value);
}

// A result that must be a BigInt unless a RangeError (the size limit) was thrown.
uint64_t must(Result<uint64_t> r) {
    if (!r.ok()) abort();
    if (g_ctx.state != interp::ST_NORMAL) {
        g_ctx.state = interp::ST_NORMAL;
        return 0;
    }
    if (!val::is_bigint(r.value)) abort();
    return r.value;
}

void same(uint64_t a, uint64_t b) {
    if (a != 0 && b != 0 && bigint::bi_cmp(a, b) != 0) abort();
}

// Printing in radix r and parsing it back (with a 0x or 0b prefix where the parser takes one).
void round_trip(uint64_t x, uint64_t radix) {
    Result<uint64_t> s = bigint::bi_to_string(g_realm, x, radix);
    if (!s.ok() || !val::is_string(s.value)) abort();
    if (radix != 10 && bigint::bi_is_neg(x)) return;  // the parser takes a sign only in decimal
    uint64_t text = s.value;
    if (radix != 10) {
        Result<val::JsStr*> p = val::str_from_ascii(g_realm, reinterpret_cast<const uint8_t*>(radix == 16 ? "0x" : "0b"), 2);
        if (!p.ok()) abort();
        Result<val::JsStr*> c = val::str_concat(g_realm, p.value, val::as_str(text));
        if (!c.ok()) abort();
        text = val::as_value(c.value);
    }
    Result<uint64_t> back = bigint::bi_parse(g_realm, text);
    if (!back.ok() || back.value == 0) abort();
    same(x, must(back));
}

void operate(uint64_t x, uint64_t y) {
    val::Realm* r = g_realm;
    round_trip(x, 10);
    round_trip(x, 16);
    round_trip(x, 2);
    for (uint64_t radix = 3; radix <= 36; radix += 11) (void)bigint::bi_to_string(r, x, radix);
    same(must(bigint::bi_sub(r, must(bigint::bi_add(r, x, y)), y)), x);
    same(must(bigint::bi_not(r, must(bigint::bi_not(r, x)))), x);
    if (!bigint::bi_is_zero(y)) {
        const uint64_t q = must(bigint::bi_div(r, x, y));
        const uint64_t m = must(bigint::bi_rem(r, x, y));
        if (q != 0 && m != 0) same(must(bigint::bi_add(r, must(bigint::bi_mul(r, q, y)), m)), x);
    }
    (void)must(bigint::bi_and(r, x, y));
    (void)must(bigint::bi_or(r, x, y));
    (void)must(bigint::bi_xor(r, x, y));
    const uint64_t s = bigint::limb_at(val::bigint_limbs(y), 0) % 4096;
    const uint64_t up = must(bigint::bi_shl(r, x, s, 1));
    if (up != 0) same(must(bigint::bi_shl(r, up, s, 0)), x);
    (void)must(bigint::bi_as_int_n(r, s, x));
    (void)must(bigint::bi_as_uint_n(r, s, x));
    const uint64_t small = must(bigint::bi_as_uint_n(r, 5, y));
    if (small != 0) (void)must(bigint::bi_pow(r, x, small));
    const double d = bigint::bi_to_f64(x);
    if (d - d == 0.0) {
        Result<int32_t> c = bigint::bi_cmp_f64(r, must(bigint::bi_from_f64(r, d)), d);
        if (!c.ok() || c.value != 0) abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_realm == nullptr) {
        if (gc::heap_init(nullptr) != STATUS_OK || gc::root_add(&g_realm) != STATUS_OK) abort();
        Result<val::Realm*> r = val::realm_new();
        if (!r.ok() || !interp::ctx_new(&g_ctx).ok()) abort();
        g_realm = r.value;
        val::realm_set_ctx(g_realm, &g_ctx);
        interp::ctx_init(g_ctx);
    }
    if (size > 20000) return 0;
    size_t cut = 0;
    while (cut < size && data[cut] != 0xFF) cut++;
    const uint64_t a = text_of(data, cut);
    const uint64_t b = cut < size ? text_of(data + cut + 1, size - cut - 1) : a;
    Result<uint64_t> x = bigint::bi_parse(g_realm, a);
    Result<uint64_t> y = bigint::bi_parse(g_realm, b);
    if (!x.ok() || !y.ok()) abort();
    if (x.value == 0 || y.value == 0) return 0;
    operate(x.value, y.value);
    return 0;
}

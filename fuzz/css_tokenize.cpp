// Feeds arbitrary code points to the CSS tokenizer and checks the token record's invariants,
// then runs the token readers and the An+B parser over the result.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "css/anb.h"
#include "css/tok.h"

static void check(bool ok) {
    if (!ok) __builtin_trap();
}

static bool in_pool(const CssTokens& t, uint64_t off, uint64_t len) { return off <= t.pool.len && len <= t.pool.len - off; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CssTokens t = tok::tokens_new();  // reused, as the page driver reuses its record
    std::vector<uint32_t> cps;
    bool raw = size > 0 && data[0] == 0xFF;
    if (raw) {
        // Raw 32-bit values: surrogates, values past U+10FFFF and the end marker itself.
        for (size_t i = 1; i + 4 <= size; i += 4)
            cps.push_back(uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16 |
                          uint32_t(data[i + 3]) << 24);
    } else {
        for (size_t i = 0; i < size; i++) cps.push_back(data[i] < 0xF0 ? data[i] : 0x100 + data[i]);
    }
    tok::tokenize_ptr(t, cps.data(), cps.size());
    uint64_t n = tok::tok_count(t);
    check(t.value_off.len == n && t.value_len.len == n && t.unit_off.len == n && t.unit_len.len == n &&
          t.flags.len == n);
    check(n <= 2 * cps.size());  // a closing marker token may follow a string or url
    for (uint64_t i = 0; i < n; i++) {
        uint32_t k = tok::tok_kind(t, i);
        check(k >= tok::IDENT && k <= tok::RBRACE);
        check(in_pool(t, tok::tok_value_off(t, i), tok::tok_value_len(t, i)));
        if (k == tok::DIMENSION) check(in_pool(t, tok::tok_unit_off(t, i), tok::tok_unit_len(t, i)));
        if (k == tok::DELIM) check(tok::tok_value_len(t, i) == 1);
        if (k == tok::NUMBER || k == tok::PERCENTAGE || k == tok::DIMENSION) {
            check(tok::tok_value_len(t, i) > 0);
            int64_t v = tok::tok_number_integer(t, i);
            check(v <= 9999999999 && v >= -9999999999);
            (void)tok::tok_number_value(t, i);
        }
        if (k == tok::BAD_STRING || k == tok::BAD_URL) check(tok::tok_value_len(t, i) == 0);
        // A code point 0xFFFFFFFF reads as the end, so these markers may also stand mid-run.
        if (k == tok::EOF_IN_STRING) check(i > 0 && tok::tok_kind(t, i - 1) == tok::STRING);
        if (k == tok::EOF_IN_URL) check(i > 0 && tok::tok_kind(t, i - 1) == tok::URL);
    }
    check(tok::tok_kind(t, n) == 0);
    Anb r;
    if (anb::anb_parse(t, r)) {
        check(r.ok == 1);
        (void)anb::anb_matches(r.a, r.b, 7);
    }
    return 0;
}

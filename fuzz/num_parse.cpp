// Parses the input as number text. Where the standard library's reader accepts the same text
// (its syntax differs: no leading "+", and it reads "inf", "nan" and hexadecimal forms), the
// consumed length and the bits must agree; singles and 64-bit integers too. The value read
// also prints and reads back to itself.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/num.h"

namespace {

alignas(16) uint8_t g_parse[num::STRTOD_WORK_BYTES];
alignas(16) uint8_t g_print[num::DTOA_MAP_BYTES];

// Only texts made of our syntax's characters go to the comparison: the standard reader also
// takes "inf", "nan" and hexadecimal digits, which we reject by design.
bool plain_syntax(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; i++) {
        uint8_t c = p[i];
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint64_t consumed = 0;
    uint64_t bits = num::strtod_mode(data, size, g_parse, consumed, num::MODE_NEAREST);
    if (consumed > size) abort();
    uint64_t fast_consumed, fast_bits;
    if (num::strtod_short(data, size, fast_consumed, num::MODE_NEAREST, fast_bits)) {
        if (fast_consumed != consumed || fast_bits != bits) abort();
    }

    // The standard reader takes no leading "+"; skip one and compare the rest.
    size_t skip = (size > 0 && data[0] == '+') ? 1 : 0;
    if (plain_syntax(data, size) && !(skip && size > 1 && (data[1] == '-' || data[1] == '+'))) {
        const char* first = reinterpret_cast<const char*>(data) + skip;
        const char* last = reinterpret_cast<const char*>(data) + size;
        double want = 0;
        auto r = std::from_chars(first, last, want);
        uint64_t std_consumed = r.ec == std::errc::invalid_argument ? 0 : uint64_t(r.ptr - first) + skip;
        if (std_consumed != consumed) abort();
        if (r.ec == std::errc()) {
            if (num::f64_bits(want) != bits) abort();
        } else if (r.ec == std::errc::result_out_of_range) {
            double got = num::bits_f64(bits);
            if (!(got == 0 || std::isinf(got))) abort();
        }
        float wantf = 0;
        auto rf = std::from_chars(first, last, wantf);
        uint32_t got32;
        uint64_t c32 = num::read_f32_bits_at(data, size, g_parse, got32);
        if (c32 != consumed) abort();
        if (rf.ec == std::errc() && num::f32_bits(wantf) != got32) abort();
    }

    // The value read prints and reads back to itself.
    Buf out{nullptr, 0, 0};
    num::dtoa(bits, out, g_print);
    uint64_t back_consumed;
    uint64_t back = num::strtod_mode(out.ptr, out.len, g_parse, back_consumed, num::MODE_NEAREST);
    bool special = num::dtoa_is_inf(bits) || num::dtoa_is_nan(bits);
    uint64_t want_back = num::dtoa_is_zero(bits) ? 0 : bits;
    if (!special && (back_consumed != out.len || back != want_back)) abort();
    num::bytes_free(out);

    // Integers against the standard reader too (which takes no leading "+").
    int64_t iv;
    uint8_t of;
    uint64_t ic = num::read_i64(data, size, 0, iv, of);
    if (size == 0 || data[0] != '+') {
        int64_t want_i = 0;
        const char* first = reinterpret_cast<const char*>(data);
        auto ri = std::from_chars(first, first + size, want_i);
        if (ri.ec == std::errc::invalid_argument) {
            if (ic != 0) abort();
        } else {
            if (ic != uint64_t(ri.ptr - first)) abort();
            if (ri.ec == std::errc() && (of != 0 || iv != want_i)) abort();
            if (ri.ec == std::errc::result_out_of_range && of != 1) abort();
        }
    }
    uint64_t uv;
    (void)num::text_to_u64_auto(data, size, uv);
    (void)num::utf8_is_valid(data, size);
    return 0;
}

// The global functions (print, parseInt, parseFloat, isNaN, isFinite, eval) and the number
// parsing, whitespace and UTF-8 routines other built-ins share.
#include <unistd.h>

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/mem.h"
#include "foundation/num.h"
#include "foundation/ucd.h"
#include "js/front/ast.h"
#include "js/builtins/builtin.h"
#include "js/interp/builtin_ids.h"

namespace builtin {

namespace {

double f64_of(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

uint64_t bits_of(double d) {
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}

double nan_f64() { return f64_of(val::QUIET_NAN_BITS); }

Result<uint64_t> num_result(Realm* realm, double x) {
    Result<val::Value> v = val::realm_num(realm, x);
    return {v.status, v.value};
}

// A Buf grown by the page allocator; released on every exit.
struct BufGuard {
    Buf b;
    BufGuard() { mem::buf_init(b); }
    ~BufGuard() { mem::buf_free(b); }
};

Result<uint64_t> print(Realm* realm, Args* args) {
    uint64_t undef = val::realm_undefined(realm);
    BufGuard g;
    for (uint64_t i = 0; i < nargs(args); i++) {
        if (i) mem::buf_push(g.b, ' ');
        Result<uint64_t> s = interp::to_string(realm, arg(realm, args, i));
        if (!s.ok()) return s;
        if (thrown(realm)) return {STATUS_OK, undef};
        (void)utf8_out(g.b, s.value);
    }
    mem::buf_push(g.b, '\n');
    uint64_t done = 0;
    while (done < g.b.len) {
        ssize_t n = write(1, g.b.ptr + done, g.b.len - done);
        if (n <= 0) break;
        done += uint64_t(n);
    }
    return {STATUS_OK, undef};
}

constexpr uint64_t EVAL_TEXT_KEEP = uint64_t(4) << 20;  // bytes of eval_text's block kept at most

Result<uint64_t> eval_global(Realm* realm, Args* args) {
    uint64_t src = arg(realm, args, 0);
    if (!val::is_string(src)) return {STATUS_OK, src};
    interp::InterpCtx* c = realm->ctx;
    if (c->compile_data == 0) return type_err(realm, "eval: no compiler installed", 27);
    uint32_t root;
    // Eval code that leaves nothing behind which names its nodes gives its part of the store back
    // once it has run: a page that evals fresh text in a loop would otherwise hold every tree.
    const ast::AstMark mark = ast::ast_tail_mark(*realm->ast);
    {
        // The last text's block, taken while the compiler reads this one: a fresh block costs
        // more than the conversion (it is handed out cleared). Very long texts give theirs back.
        Buf b = c->eval_text;
        mem::buf_init(c->eval_text);
        b.len = 0;
        (void)utf8_out(b, src);
        root = c->compile_hook->code(c->compile_data, b.ptr, b.len, 0, c->compile_hook);
        mem::buf_free(c->eval_text);
        if (b.cap > EVAL_TEXT_KEEP) mem::buf_free(b);
        c->eval_text = b;
    }
    if (root == interp::COMPILE_NO_MEMORY) return {STATUS_NO_MEMORY, val::realm_undefined(realm)};
    if (root == interp::COMPILE_FAILED) {
        (void)ast::ast_cut(*realm->ast, mark);  // a failed parse's nodes are named by nothing
        return interp::throw_error(realm, interp::ERR_SYNTAX, "eval: syntax error in source", 28);
    }
    // The text runs as a global script with its own strictness, whatever its caller's. Strict eval
    // code keeps its declarations in an environment of its own (ECMA-262 §19.2.1.1 step 16).
    const bool strict = (ast::ast_d(*realm->ast, root) & ast::PROGRAM_STRICT) != 0;
    val::Env* env = realm->global_env;
    if (strict) {
        Result<val::Env*> inner = val::env_new(realm, env, val::ENV_DECLARATIVE);
        if (!inner.ok()) return {inner.status, val::realm_undefined(realm)};
        env = inner.value;
    }
    uint64_t strict_before = realm->strict_top;
    realm->strict_top = strict ? 1 : 0;
    c->eval_depth++;
    Result<uint64_t> r = interp::run_program(realm, root, env);
    c->eval_depth--;
    realm->strict_top = strict_before;
    if (root >= mark.nodes) (void)interp::source_release(realm, mark, root);
    return r;
}

}  // namespace

bool is_ws(const uint8_t* table, uint32_t unit) {
    if (unit < 128) return (unit >= 9 && unit <= 13) || unit == 32;
    if (unit == 0xFEFF) return true;
    uint32_t cat = ucd::ucd_class(table, unit) & 31;
    return cat == 23 || cat == 24 || cat == 25;
}

uint32_t dig(uint32_t unit) {
    if (unit >= '0' && unit <= '9') return unit - '0';
    if (unit >= 'a' && unit <= 'z') return unit - 'a' + 10;
    if (unit >= 'A' && unit <= 'Z') return unit - 'A' + 10;
    return 99;
}

uint32_t utf8_out(Buf& b, uint64_t str) {
    const val::JsStr* s = val::as_str(str);
    if (!s || s->len == 0) return STATUS_OK;
    const val::Unit* u = val::str_base(s);
    if (u == nullptr) return STATUS_OK;
    const uint64_t n = s->len;
    mem::buf_reserve(b, b.len + n);
    uint64_t i = 0;
    while (i < n) {
        // ASCII runs go straight into the room the block has; the rest a code point at a time.
        uint8_t* d = b.ptr + b.len;
        const uint64_t room = b.cap - b.len;
        uint64_t k = 0;
        // Whole steps while the units are all ASCII (eval hands whole scripts through here).
#if defined(__SSE2__)
        const __m128i high = _mm_set1_epi16(int16_t(0xFF80));
        while (i + 16 <= n && k + 16 <= room) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i));
            __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i + 8));
            __m128i over = _mm_and_si128(_mm_or_si128(a, c), high);
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(over, _mm_setzero_si128())) != 0xFFFF) break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), _mm_packus_epi16(a, c));
            i += 16;
            k += 16;
        }
#endif
        while (i + 4 <= n && k + 4 <= room) {
            uint64_t w;
            __builtin_memcpy(&w, u + i, 8);
            if ((w & 0xFF80FF80FF80FF80ull) != 0) break;
            d[k] = uint8_t(w);
            d[k + 1] = uint8_t(w >> 16);
            d[k + 2] = uint8_t(w >> 32);
            d[k + 3] = uint8_t(w >> 48);
            i += 4;
            k += 4;
        }
        while (i < n && k < room && u[i] < 0x80) d[k++] = uint8_t(u[i++]);
        b.len += k;
        if (i >= n) break;
        uint32_t c = u[i++];
        if (c >= 0xD800 && c <= 0xDBFF && i < n && u[i] >= 0xDC00 && u[i] <= 0xDFFF)
            c = (c - 0xD800) * 0x400 + (uint32_t(u[i++]) - 0xDC00) + 0x10000;
        if (c < 0x80) {
            mem::buf_push(b, uint8_t(c));
        } else if (c < 0x800) {
            mem::buf_push(b, uint8_t(0xC0 | (c >> 6)));
            mem::buf_push(b, uint8_t(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            mem::buf_push(b, uint8_t(0xE0 | (c >> 12)));
            mem::buf_push(b, uint8_t(0x80 | ((c >> 6) & 0x3F)));
            mem::buf_push(b, uint8_t(0x80 | (c & 0x3F)));
        } else {
            mem::buf_push(b, uint8_t(0xF0 | (c >> 18)));
            mem::buf_push(b, uint8_t(0x80 | ((c >> 12) & 0x3F)));
            mem::buf_push(b, uint8_t(0x80 | ((c >> 6) & 0x3F)));
            mem::buf_push(b, uint8_t(0x80 | (c & 0x3F)));
        }
    }
    return STATUS_OK;
}

Result<uint64_t> parse_int(Realm* realm, Args* args) {
    uint64_t undef = val::realm_undefined(realm);
    // A string and a radix that is absent or a small integer, most calls, convert without a call.
    uint64_t str = arg(realm, args, 0);
    if (!val::tag_is(str, val::TAG_STRING)) {
        Result<uint64_t> s = interp::to_string(realm, str);
        if (!s.ok()) return s;
        if (thrown(realm)) return {STATUS_OK, undef};
        str = s.value;
    }
    int32_t radix = 0;
    uint64_t r = arg(realm, args, 1);
    if (val::is_smi(r)) {
        radix = int32_t(uint32_t(uint64_t(val::smi_int(r))));  // ToInt32 of an integer: modulo 2^32
    } else if (!val::is_undefined(r)) {
        Result<int32_t> ri = interp::to_int32(realm, r);
        if (!ri.ok()) return {ri.status, undef};
        if (thrown(realm)) return {STATUS_OK, undef};
        radix = ri.value;
    }
    const uint64_t n = val::str_len(str);
    const val::Unit* u = val::str_base(val::as_str(str));
    uint64_t i = 0;
    while (i < n && is_ws(realm->ucd, u[i])) i++;
    bool neg = false;
    if (i < n && (u[i] == '+' || u[i] == '-')) {
        neg = u[i] == '-';
        i++;
    }
    bool hex_prefix = i + 1 < n && u[i] == '0' && (u[i + 1] | 0x20) == 'x';
    if (radix != 0) {
        if (radix < 2 || radix > 36) return num_result(realm, nan_f64());
        if (radix == 16 && hex_prefix) i += 2;
    } else if (hex_prefix) {
        radix = 16;
        i += 2;
    } else {
        radix = 10;
    }
    double value = 0;
    bool any = false;
    for (; i < n; i++) {
        uint32_t d = dig(u[i]);
        if (d >= uint32_t(radix)) break;
        value = value * radix + d;
        any = true;
    }
    if (!any) return num_result(realm, nan_f64());
    return num_result(realm, neg ? -value : value);
}

Result<uint64_t> parse_float(Realm* realm, Args* args) {
    uint64_t undef = val::realm_undefined(realm);
    Result<uint64_t> s = interp::to_string(realm, arg(realm, args, 0));
    if (!s.ok()) return s;
    if (thrown(realm)) return {STATUS_OK, undef};
    uint64_t str = s.value;
    uint64_t n = val::str_len(str), i = 0;
    while (i < n && is_ws(realm->ucd, val::str_at(str, i))) i++;
    uint64_t start = i;
    bool neg = false;
    if (i < n && (val::str_at(str, i) == '+' || val::str_at(str, i) == '-')) {
        neg = val::str_at(str, i) == '-';
        i++;
    }
    static const char INF[] = "Infinity";
    if (n - i >= 8) {
        bool inf = true;
        for (uint64_t k = 0; k < 8 && inf; k++) inf = val::str_at(str, i + k) == uint32_t(INF[k]);
        if (inf) return num_result(realm, neg ? -f64_of(0x7FF0000000000000ull) : f64_of(0x7FF0000000000000ull));
    }
    // The ASCII run from start is the text the number is read from: a short one is copied onto
    // the stack, a longer one into a buffer of its own.
    uint8_t near[48];
    BufGuard g;
    const uint8_t* text = near;
    uint64_t text_len = 0;
    if (n - start <= sizeof near) {
        for (uint64_t k = start; k < n; k++) {
            uint32_t u = val::str_at(str, k);
            if (u >= 128) break;
            near[text_len++] = uint8_t(u);
        }
    } else {
        for (uint64_t k = start; k < n; k++) {
            uint32_t u = val::str_at(str, k);
            if (u >= 128) break;
            mem::buf_push(g.b, uint8_t(u));
        }
        text = g.b.ptr;
        text_len = g.b.len;
    }
    uint64_t consumed = 0, bits = 0;
    if (!num::strtod_short(text, text_len, consumed, num::MODE_NEAREST, bits)) {
        void* scratch = mem::heap_alloc(num::STRTOD_WORK_BYTES);
        if (!scratch) return num_result(realm, nan_f64());
        consumed = 0;
        bits = num::strtod_mode(text, text_len, scratch, consumed, num::MODE_NEAREST);
        mem::heap_free(scratch, num::STRTOD_WORK_BYTES);
    }
    if (consumed == 0) return num_result(realm, nan_f64());
    return num_result(realm, f64_of(bits));
}

static_assert(NATIVE_PARSE_INT == 2 && NATIVE_IS_FINITE == 5, "parseInt to isFinite only read their arguments");

Result<uint64_t> global_fn(Realm* realm, uint64_t id, Args* args) {
    uint64_t undef = val::realm_undefined(realm);
    switch (id) {
        case 1: return print(realm, args);
        case 2: return parse_int(realm, args);
        case 3: return parse_float(realm, args);
        case 4:
        case 5: {
            Result<uint64_t> x = interp::to_number(realm, arg(realm, args, 0));
            if (!x.ok()) return x;
            if (thrown(realm)) return {STATUS_OK, undef};
            double d = f64_of(x.value);
            bool answer = id == 4 ? d != d : (bits_of(d) & 0x7FF0000000000000ull) != 0x7FF0000000000000ull;
            return {STATUS_OK, val::realm_bool(realm, answer)};
        }
        case 6: return eval_global(realm, args);
        default: return {STATUS_OK, undef};
    }
}

}  // namespace builtin

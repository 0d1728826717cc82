// Random instruction forms with any operand values (out-of-range registers, widths, scales and
// condition codes included) into a code buffer of a small limit. Each instruction is also
// encoded alone into a fresh buffer at the same offset: it must be 1 to 15 bytes, and the small
// buffer must take it whole when it fits and refuse it whole (and everything after) when it does
// not, never growing past its limit. In-place overwrites never change the length.
#include <cstdint>
#include <cstdlib>

#include "fuzz_reader.h"
#include "js/jit/x86.h"

namespace {

using namespace x86;

// Draws instructions from the input one at a time and holds a length-limited code buffer to what
// an unlimited twin makes of the same instruction. One Ops carries the raw operands of a round,
// and emit turns it into a single encoder call. The entry point calls emit on the twin first, so
// the right length and bytes are known before the limited buffer is touched. The limited buffer
// lives through all rounds and keeps its refusal state, while the twin is rebuilt in each.
struct Ops {
    uint32_t form, width, a, b, c;
    int64_t imm;
    Mem m;
};

// Forms 0 to 66 have their own case in emit and 67 falls to the default, so a new case must raise
// this number too. A form byte of 255 gives 255 % 68 = 51, the indirect call.
constexpr uint32_t FORMS = 68;

void emit(Puf& p, const Ops& o) {
    const uint32_t w = o.width, a = o.a, b = o.b, c = o.c;
    const int64_t i = o.imm;
    const Mem& m = o.m;
    switch (o.form % FORMS) {
        case 0: x_mov_rr(p, w, a, b); break;
        case 1: x_mov_r_m(p, w, a, m); break;
        case 2: x_mov_m_r(p, w, m, a); break;
        case 3: x_mov_r32_m(p, a, m); break;
        case 4: x_lea(p, w, a, m); break;
        case 5: x_mov_r_imm(p, w, a, i); break;
        case 6: x_mov_m_imm(p, w, m, i); break;
        case 7: alu_rr(p, c, w, a, b); break;
        case 8: alu_r_m(p, c, w, a, m); break;
        case 9: alu_r_imm(p, c, w, a, i); break;
        case 10: x_add_rr(p, w, a, b); break;
        case 11: x_or_rr(p, w, a, b); break;
        case 12: x_and_rr(p, w, a, b); break;
        case 13: x_sub_rr(p, w, a, b); break;
        case 14: x_xor_rr(p, w, a, b); break;
        case 15: x_cmp_rr(p, w, a, b); break;
        case 16: x_test_rr(p, w, a, b); break;
        case 17: x_add_r_m(p, w, a, m); break;
        case 18: x_sub_r_m(p, w, a, m); break;
        case 19: x_cmp_r_m(p, w, a, m); break;
        case 20: x_add_r_imm(p, w, a, i); break;
        case 21: x_or_r_imm(p, w, a, i); break;
        case 22: x_and_r_imm(p, w, a, i); break;
        case 23: x_sub_r_imm(p, w, a, i); break;
        case 24: x_xor_r_imm(p, w, a, i); break;
        case 25: x_cmp_r_imm(p, w, a, i); break;
        case 26: x_test_r_imm(p, w, a, i); break;
        case 27: x_imul_rr(p, w, a, b); break;
        case 28: inc_dec_r(p, c, w, a); break;
        case 29: x_inc_r(p, w, a); break;
        case 30: x_dec_r(p, w, a); break;
        case 31: f7_r(p, c, w, a); break;
        case 32: x_not_r(p, w, a); break;
        case 33: x_neg_r(p, w, a); break;
        case 34: x_idiv_r(p, w, a); break;
        case 35: x_cqo(p); break;
        case 36: shift_r_imm(p, c, w, a, b); break;
        case 37: x_shl_r_imm(p, w, a, b); break;
        case 38: x_shr_r_imm(p, w, a, b); break;
        case 39: x_sar_r_imm(p, w, a, b); break;
        case 40: x_shift_cl(p, c, w, a); break;
        case 41: x_shl_cl(p, w, a); break;
        case 42: x_shr_cl(p, w, a); break;
        case 43: x_sar_cl(p, w, a); break;
        case 44: x_movsxd_rr(p, a, b); break;
        case 45: x_movzx_r8(p, w, a, b); break;
        case 46: x_movzx_r_m8(p, a, m); break;
        case 47: x_cmov_rr(p, c, w, a, b); break;
        case 48: x_setcc_r(p, c, a); break;
        case 49: x_push_r(p, a); break;
        case 50: x_pop_r(p, a); break;
        case 51: x_call_r(p, a); break;
        case 52: x_jmp_r(p, a); break;
        case 53: x_call_rel32(p, int32_t(i)); break;
        case 54: x_jmp_rel32(p, int32_t(i)); break;
        case 55: x_jmp_rel8(p, int32_t(i)); break;
        case 56: x_jcc_rel32(p, c, int32_t(i)); break;
        case 57: x_jcc_rel8(p, c, int32_t(i)); break;
        case 58: x_ret(p); break;
        case 59: x_nop(p); break;
        // This form has no memory operand; it borrows the base register field as one more number.
        case 60: sse_rr(p, c & 0xFF, w & 1, b, a, o.m.basis); break;
        case 61: x_movq_x_r(p, a, b); break;
        case 62: x_movq_r_x(p, a, b); break;
        case 63: x_cvtsi2sd(p, a, b); break;
        case 64: x_cvttsd2si(p, a, b); break;
        case 65: x_arith_sd(p, c, a, b); break;
        case 66: x_ucomisd(p, a, b); break;
        default: rr(p, c, w, a, b); break;
    }
}

// Mostly valid operands, now and then any value.
uint32_t pick(FuzzReader& r, uint32_t valid) {
    // Takes one byte, or two when the top bit is set. With valid = 16, a byte of 37 gives 5, while
    // 0x80 followed by 200 gives 200, far out of range.
    uint8_t v = r.u8();
    return (v & 0x80) ? r.u8() : v % valid;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzReader r{data, size};
    Puf p;
    puf_new(p);
    // From 0 to 255; with 0 even the first instruction must be refused.
    const uint64_t limit = r.u8();
    puf_grenze(p, limit);
    bool failed = false;
    for (int n = 0; n < 256 && r.n > 0; n++) {
        Ops o;
        o.form = r.u8();
        o.width = pick(r, 4);
        o.a = pick(r, 16);
        o.b = pick(r, 16);
        o.c = pick(r, 16);
        // Half of the flag bytes lead to a sign-extended single byte (0xFF becomes -1), so short
        // immediates come up as often as full 64-bit ones.
        o.imm = (r.u8() & 1) ? r.i64() : int64_t(int8_t(r.u8()));
        o.m.basis = pick(r, 16);
        o.m.index = pick(r, 16);
        o.m.mit_index = r.u8() & 1;
        o.m.skala = o.m.mit_index ? (1u << (r.u8() & 3)) : 1;
        // Must follow the line above, whose scale is 1, 2, 4 or 8; this replaces it with any byte,
        // such as 0 or 3.
        if (r.u8() & 0x40) o.m.skala = r.u8();
        o.m.disp = (r.u8() & 1) ? int32_t(r.u32()) : int32_t(int8_t(r.u8()));

        // Alone at the same offset: a RIP-relative operand's displacement depends on it.
        const uint64_t before = puf_len(p);
        Puf alone;
        puf_new(alone);
        // The filler only brings the twin to the same offset; its bytes are never compared.
        for (uint64_t k = 0; k < before; k++) puf_b(alone, 0x90);
        emit(alone, o);
        const uint64_t len = puf_len(alone) - before;
        if (puf_status(alone) != 0 || len == 0 || len > 15) abort();

        emit(p, o);
        const uint64_t after = puf_len(p);
        if (after > limit) abort();
        // With limit 10 and 8 bytes written, a 3-byte instruction would end at 11, so it is
        // refused and the length stays 8. A 1-byte instruction after it would fit, yet must be
        // refused as well, which is why failed is never cleared.
        if (!failed && before + len <= limit) {
            if (puf_status(p) != 0 || after != before + len) abort();
            for (uint64_t i = 0; i < len; i++)
                if (puf_at(p, before + i) != puf_at(alone, before + i)) abort();
        } else {
            failed = true;
            if (puf_status(p) != 1 || after != before) abort();
        }
        puf_free(alone);

        // Overwrites anywhere near the end never change the length.
        uint64_t pos = after + 4 - (r.u8() & 7);
        // pos runs from after - 3 to after + 4. With 10 bytes written that is 7 to 14, so a 4-byte
        // write at 7 already crosses the end, while a single byte at 7 to 9 lands inside. With
        // fewer than 3 bytes written pos can wrap to nearly 2^64, which tries the bounds check for
        // overflow.
        if (r.u8() & 1) puf_setd(p, pos, r.u32());
        else puf_setb(p, pos, r.u8());
        // A read at the end itself must answer 0.
        if (puf_len(p) != after || puf_at(p, after) != 0) abort();
    }
    puf_free(p);
    return 0;
}

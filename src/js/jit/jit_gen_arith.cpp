// The JIT's inline arithmetic: small-integer and double addition, multiplication, remainder,
// comparisons of numbers, increments, bit operations, their second chances and the XMM0 entries
// of a consumer whose operand already waits as a double.
#include <cstddef>
#include <utility>

#include "foundation/gc.h"
#include "js/bytecode/interp_bc.h"
#include "js/interp/interp.h"
#include "js/jit/jit_gen_intern.h"
#include "js/jit/jit_intern.h"
#include "js/objects/typed.h"
#include "js/value/val.h"

namespace jit {

using namespace x86;

namespace {

constexpr uint32_t WORT_SKALA = 10;

// RAX = register x, RCX = register y; the answered jump is taken unless both are small integers.
uint64_t zwei_smi_oder(JitUnit& u, uint32_t x, uint32_t y) {
    zwei_laden(u, x, y);
    const bool kx = smi_bekannt(u, x), ky = smi_bekannt(u, y);
    if (kx && ky) return 0;
    if (kx || ky) {
        x86::x_test_r_imm(u.code, W8, kx ? RCX : RAX, 1);
        return jcc_feld(u, CC_E);
    }
    mov_rr(u, RDX, RAX);
    x86::alu_rr(u.code, ALU_AND, W64, RDX, RCX);
    x86::x_test_r_imm(u.code, W8, RDX, 1);
    return jcc_feld(u, CC_E);
}

}  // namespace

// The flags of UCOMISD XMM0 against its value truncated toward zero in XMM1: ZF set and PF clear
// for an integral double (an infinity too), else a fraction or NaN. With AVX the truncation is one
// VROUNDSD, which writes all of XMM1 and waits on no earlier writer of it, off the chain that a
// round trip through RAX lays on every double result. Without AVX that round trip, which then
// calls magnitudes from 2^63 on fractions: its callers box both kinds alike. True when r (RAX
// unless told) holds the truncated integer then.
bool ganz_test(JitUnit& u, uint32_t r) {
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx) {
        // VROUNDSD XMM1, XMM0, XMM0, 11: toward zero, the precision exception suppressed.
        const uint8_t vroundsd[6] = {0xC4, 0xE3, 0x79, 0x0B, 0xC8, 0x0B};
        x86::puf_bytes(u.code, vroundsd, 6);
    } else {
        x86::x_cvttsd2si(u.code, r, 0);
        x86::x_cvtsi2sd_frei(u.code, 1, r);
    }
    x86::x_ucomisd(u.code, 0, 1);
    return !avx;
}

// The collector's inline allocation (gc::alloc_fast) repeated in the code: the next free cell of
// the number class's taken bitmap word (counted when the word was taken). The record's tag and
// bits are both written, so no zero fill is relied on; it holds no reference, so no barrier.
uint64_t zahl_satz_inline(JitUnit& u, bool zurueck) {
    if (k(K_ZAHL_KLASSE) == 0 || k(K_GC_STATUS) == 0) return 0;
    Puf& p = u.code;
    CpBuf ohne;
    mem::cp_init(ohne);
    uint64_t direkt = 0;
    // The cell straight into RAX, where the record is answered (a refusal may have changed RAX).
    const uint64_t zelle = klasse_laden(u, k(K_ZAHL_KLASSE), RDI, RCX, ohne, &direkt, RAX);
    zelle_nehmen(u, RDI, RCX, RAX, RDX, zelle, direkt, true, true);
    x86::x_mov_m_imm(p, W64, m(RAX, 0), int64_t(val::TAG_NUMBER));
    x86::x_movsd_m_x(p, m(RAX, N_BITS), 0);
    uint64_t fertig = 1;
    if (zurueck) x86::x_ret(p);
    else fertig = jmp_feld(u);
    for (uint64_t i = 0; i < ohne.len; i++) flicken_hier(u, ohne.ptr[i]);
    mem::cp_free(ohne);
    return fertig;
}

// Whether the instruction behind the one being translated loads register d into RAX first (its
// left operand, or a commutative operator's right one, which it then takes first).
static bool naechster_liest(const JitUnit& u, uint32_t d) {
    const uint64_t n = u.akt + 2;
    if (n + 1 >= u.end || n + 1 >= u.bc_worte_len) return false;
    const uint32_t w = u.bc_worte[n], op = w & 255, b = (w >> 16) & 255, c = w >> 24;
    switch (op) {
    case bc::OP_ADD:
    case bc::OP_MUL: return b == d || c == d;
    case bc::OP_BIN: return b == d || (c == d && u.bc_worte[n + 1] >= 29 && u.bc_worte[n + 1] <= 31);
    case bc::OP_SUB:
    case bc::OP_LT:
    case bc::OP_LE:
    case bc::OP_GT:
    case bc::OP_GE:
    case bc::OP_MOV:
    case bc::OP_JF:
    case bc::OP_JT:
    case bc::OP_INCR:
    case bc::OP_DECR: return b == d;
    default: return false;
    }
}

// At the end of a double path behind a small-integer path that left RAX holding register d: RAX
// loaded from d there too, when the next instruction wants it, so the way they join keeps it.
static void rax_wieder(JitUnit& u, uint32_t d, bool will) {
    if (!will || rax_hat(u, d)) return;
    rax_vergessen(u);
    lade(u, RAX, d);
}

// Whether the double path of the sum, difference or product being translated may lie in a cold
// block, so that the small-integer path falls through: no double is handed on unboxed into it or
// out of it. The generators put it there beside a small-integer constant or an operand known to
// be one, where a double is the exception; two unknown operands keep it inline, as their doubles
// are common.
// Whether register r was last written, within the two instructions before, by a sum, difference
// or product whose result is a small integer on every path but a rare one.
static bool selten_doppelt_von(const JitUnit& u, uint32_t r) {
    for (uint64_t n = u.akt, k = 0; k < 2 && n >= u.start + 2; k++) {
        n -= 2;
        const uint32_t w = u.bc_worte[n], op = w & 255;
        if (bc::bc_a(w) != r) continue;
        return (op == bc::OP_ADD || op == bc::OP_SUB || op == bc::OP_MUL) && doppelt_selten(u, (n - u.start) / 2);
    }
    return false;
}
// Whether the operands are small integers but in rare cases: known ones, or results of the kind
// above.
static bool zahl_selten_doppelt(const JitUnit& u, uint32_t b, uint32_t c) {
    return smi_bekannt(u, b) || smi_bekannt(u, c) || (selten_doppelt_von(u, b) && selten_doppelt_von(u, c));
}

void g_add_sub(JitUnit& u, uint32_t sub, uint32_t a, uint32_t b, uint32_t c) {
    if (nur_doppelt(u, b, c)) {
        zwei_laden(u, b, c);
        zahl_rechnen(u, sub ? SD_SUB : SD_ADD, a, b, c, true);
        return;
    }
    // A sum of two known small integers has no other path: the operand RAX holds goes first.
    if (!sub && ist_klein(u, b) && ist_klein(u, c) && rax_hat(u, c)) std::swap(b, c);
    // A small-integer constant on the right: its word 2k + 1 changes the left one's by 2k, an
    // immediate, its register not loaded (the double path loads it).
    uint64_t kw = 0;
    const bool will = naechster_liest(u, a);
    if (konst_wort(u, c, &kw) && (kw & 1) != 0 && int64_t(kw) > -(int64_t(1) << 30) && int64_t(kw) < (int64_t(1) << 30)) {
        const int64_t d = sub ? 1 - int64_t(kw) : int64_t(kw) - 1;
        lade(u, RAX, b);
        uint64_t dbl = 0;
        if (!smi_bekannt(u, b)) {
            x86::x_test_r_imm(u.code, W8, RAX, 1);
            dbl = jcc_feld(u, CC_E);
        }
        if (ist_klein(u, b) && ist_klein(u, c)) {
            x86::x_lea(u.code, W64, RAX, m(RAX, int32_t(d)));
            speichere(u, a, RAX);
            return;
        }
        // The sum in RAX when the next instruction reads it: the way out of range loads the left
        // word again.
        const uint32_t s_reg = will ? RAX : RDX;
        x86::x_lea(u.code, W64, s_reg, m(RAX, int32_t(d)));
        // A left operand of magnitude at most 2^50 keeps the sum in range.
        const uint64_t raus = ist_begrenzt(u, b) ? 0 : ausser_bereich(u, s_reg, WORT_SKALA);
        speichere(u, a, s_reg);
        if (raus == 0 && dbl == 0) return;
        if (zahl_kalt_geht(u)) {
            // The right word is not loaded on either way.
            const uint32_t felder[3] = {uint32_t(raus), uint32_t(dbl), 0};
            zahl_kalt(u, sub ? ZAHL_SUB : ZAHL_ADD, a, b, c, felder, 3);
            return;
        }
        const uint64_t ende = jmp_feld(u);
        if (raus != 0) flicken_hier(u, raus);
        if (will) lade(u, RAX, b);
        // RAX holds the left word on both ways here.
        if (dbl != 0) flicken_hier(u, dbl);
        lade(u, RCX, c);
        zahl_rechnen(u, sub ? SD_SUB : SD_ADD, a, b, c, true);
        rax_wieder(u, a, will);
        flicken_hier(u, ende);
        return;
    }
    // A sum of words either way round on every path of its own (the stub's reads the registers):
    // the one RAX holds goes first.
    if (!sub && rax_hat(u, c) && !rax_hat(u, b)) std::swap(b, c);
    uint64_t dbl = zwei_smi_oder(u, b, c);
    if (dbl == 0 && ist_klein(u, b) && ist_klein(u, c)) {
        // Words 2x + 1 and 2y + 1 of magnitude at most 2^32: the sum's word is theirs less 1, the
        // difference's theirs plus 1, both in range.
        if (sub) {
            x86::alu_rr(u.code, ALU_SUB, W64, RAX, RCX);
            x86::alu_r_imm(u.code, ALU_OR, W64, RAX, 1);
        } else {
            x86::x_lea(u.code, W64, RAX, x86::mem_index(RAX, RCX, 1, -1));
        }
        speichere(u, a, RAX);
        return;
    }
    // On the words themselves (below 2^53 in magnitude, so nothing overflows): the result's word
    // is a small integer's exactly when it lies in -2^53 .. 2^53 - 1.
    // The result in RAX when the next instruction reads it: the way out of range loads the left
    // word again.
    const uint32_t s_reg = will ? RAX : RDX;
    if (sub) {
        if (!will) mov_rr(u, RDX, RAX);
        x86::alu_rr(u.code, ALU_SUB, W64, s_reg, RCX);
        x86::alu_r_imm(u.code, ALU_OR, W64, s_reg, 1);
    } else {
        x86::x_lea(u.code, W64, s_reg, x86::mem_index(RAX, RCX, 1, -1));
    }
    // Two operands of magnitude at most 2^50 keep the result in range.
    const uint64_t raus = ist_begrenzt(u, b) && ist_begrenzt(u, c) ? 0 : ausser_bereich(u, s_reg, WORT_SKALA);
    speichere(u, a, s_reg);
    if (raus == 0 && dbl == 0) return;
    if (zahl_kalt_geht(u) && zahl_selten_doppelt(u, b, c)) {
        const uint32_t felder[2] = {uint32_t(raus), uint32_t(dbl)};
        zahl_kalt(u, sub ? ZAHL_SUB : ZAHL_ADD, a, b, c, felder, 2);
        return;
    }
    uint64_t ende = jmp_feld(u);
    // Out of range: RAX holds the left word (loaded again when the result took it). Not both
    // small integers: both words are loaded.
    if (raus != 0) flicken_hier(u, raus);
    if (will) lade(u, RAX, b);
    lade(u, RCX, c);
    if (dbl != 0) flicken_hier(u, dbl);
    zahl_rechnen(u, sub ? SD_SUB : SD_ADD, a, b, c, true);
    rax_wieder(u, a, will);
    flicken_hier(u, ende);
}

// A product of small integers n * m computed as (n * 2^11) * m overflows 64 bits exactly when
// n * m lies outside -2^52 .. 2^52 - 1.
constexpr uint32_t MUL_SKALA = 11;
static_assert(val::SMI_MAX == (int64_t(1) << (63 - MUL_SKALA)) - 1, "the scale matches the small-integer range");

// The scaled product in RAX as a small integer's word into register d: 2n + 1.
static void mul_skala_zurueck(JitUnit& u, uint32_t d) {
    x86::shift_r_imm(u.code, EXT_SAR, W64, RAX, MUL_SKALA - 1);
    x86::alu_r_imm(u.code, ALU_OR, W64, RAX, 1);
    speichere(u, d, RAX);
}

// A factor known to be a constant in 1 .. 2^11 - 1: the other one, a small integer below 2^52 in
// magnitude, times it stays below 2^63 and is never -0.
constexpr int64_t FAKTOR_MAX = 2048;

void g_mul(JitUnit& u, uint32_t a, uint32_t b, uint32_t c) {
    if (nur_doppelt(u, b, c)) {
        zwei_laden(u, b, c);
        zahl_rechnen(u, SD_MUL, a, b, c, true);
        return;
    }
    uint64_t kw = 0;
    const uint32_t x = konst_wort(u, c, &kw) ? b : konst_wort(u, b, &kw) ? c : 256;
    const int64_t faktor = val::smi_int(kw);
    if (x < 256 && faktor > 0 && faktor < FAKTOR_MAX && !(ist_kurz(u, b) && ist_kurz(u, c))) {
        lade(u, RAX, x);
        uint64_t dbl = 0;
        if (!smi_bekannt(u, x)) {
            x86::x_test_r_imm(u.code, W8, RAX, 1);
            dbl = jcc_feld(u, CC_E);
        }
        x86::shift_r_imm(u.code, EXT_SAR, W64, RAX, 1);
        // Times the factor scaled by 2^11: the product overflows 64 bits exactly when the true
        // one leaves the small-integer range.
        x86::rr(u.code, 0x69, W64, RAX, RAX);  // IMUL RAX, RAX, imm32
        x86::puf_d(u.code, uint32_t(faktor << MUL_SKALA));
        const uint64_t raus = jcc_feld(u, CC_O);
        mul_skala_zurueck(u, a);
        if (zahl_kalt_geht(u)) {
            // The factor in RAX may be either one, and no longer the word.
            const uint32_t felder[3] = {uint32_t(raus), uint32_t(dbl), 0};
            zahl_kalt(u, ZAHL_MUL, a, b, c, felder, 3);
            return;
        }
        const uint64_t ende = jmp_feld(u);
        flicken_hier(u, raus);
        if (dbl != 0) flicken_hier(u, dbl);
        zwei_laden(u, b, c);
        zahl_rechnen(u, SD_MUL, a, b, c, true);
        flicken_hier(u, ende);
        return;
    }
    // Every path of the product takes its factors either way round (the stub's reads the
    // registers): the one RAX holds goes first.
    if (rax_hat(u, c) && !rax_hat(u, b)) std::swap(b, c);
    const bool will = naechster_liest(u, a);
    uint64_t dbl = zwei_smi_oder(u, b, c);
    if (ist_kurz(u, b) && ist_kurz(u, c)) {
        // Two factors in 0 .. 2^16 - 1: a product below 2^32, never -0.
        x86::shift_r_imm(u.code, EXT_SAR, W64, RAX, 1);
        x86::shift_r_imm(u.code, EXT_SAR, W64, RCX, 1);
        x86::x_imul_rr(u.code, W64, RAX, RCX);
        x86::x_lea(u.code, W64, RAX, x86::mem_index(RAX, RAX, 1, 1));  // the tag: 2n + 1
        speichere(u, a, RAX);
        return;
    }
    // Two int32 factors: a product below 2^62 in magnitude, which IMUL never overflows; one of
    // them in 0 .. 2^16 - 1 too: below 2^47, a small integer unless it is -0; so is one of two
    // factors of magnitude at most 2^25 (at most 2^50).
    const bool i32 = ist_i32(u, b) && ist_i32(u, c);
    const bool passt = (i32 && (ist_kurz(u, b) || ist_kurz(u, c))) || (ist_halb(u, b) && ist_halb(u, c));
    x86::shift_r_imm(u.code, EXT_SAR, W64, RAX, 1);
    x86::shift_r_imm(u.code, EXT_SAR, W64, RCX, 1);
    // Unless the product is known small, one factor scaled by 2^11 (no bit lost): IMUL's overflow
    // is then the range test.
    if (!passt) x86::shift_r_imm(u.code, EXT_SHL, W64, RAX, MUL_SKALA);
    x86::x_imul_rr(u.code, W64, RAX, RCX);
    uint64_t ov = passt ? 0 : jcc_feld(u, CC_O);
    test_rr(u, RAX);
    const uint64_t null = jcc_feld(u, CC_E);
    const uint64_t markieren = pos(u);
    if (passt) {
        x86::x_lea(u.code, W64, RAX, x86::mem_index(RAX, RAX, 1, 1));  // the tag: 2n + 1
        speichere(u, a, RAX);
    } else {
        mul_skala_zurueck(u, a);
    }
    if (zahl_kalt_geht(u) && zahl_selten_doppelt(u, b, c)) {
        const uint32_t felder[3] = {uint32_t(null), uint32_t(ov), uint32_t(dbl)};
        zahl_kalt(u, ZAHL_MUL, a, b, c, felder, 3, markieren);
        return;
    }
    uint64_t ende = jmp_feld(u);
    // A zero product, off the straight line: 0 times a negative number is -0 (the factors' words,
    // still in the frame, carry their signs); else back to the tagging with RAX still 0.
    flicken_hier(u, null);
    lade(u, RDX, b);
    x86::alu_r_m(u.code, ALU_OR, W64, RDX, reg_mem(c));
    flicken(u, jcc_feld(u, CC_NS), markieren);
    if (ov != 0) flicken_hier(u, ov);
    zwei_laden(u, b, c);
    if (dbl != 0) flicken_hier(u, dbl);
    zahl_rechnen(u, SD_MUL, a, b, c, true);
    rax_wieder(u, a, will);
    flicken_hier(u, ende);
}

void g_div(JitUnit& u, uint32_t a, uint32_t b, uint32_t c) { zahl_rechnen(u, SD_DIV, a, b, c); }

// The remainder of the integer n in RAX (|n| <= 2^52) by a constant d from 2 on into RAX, n into
// RSI, without IDIV (whose latency is many times a multiply's): for a power of two the low bits
// of n biased by d - 1 when negative, less the bias; else the truncated quotient q from the high
// word of n * M (M the rounded-up 2^k / d, k so large that the product's error stays below one
// for every n), plus 1 for a negative n's floor, and n - q * d. false when no such M fits (d 1).
constexpr uint32_t F7_IMUL = 5;  // F7 /5: RDX:RAX = RAX * r/m, signed
constexpr uint32_t ALU_ADC = 2;
// The largest power of two whose mask d - 1 is a sign-extended 32-bit immediate.
constexpr int64_t REST_ZWEIER_MAX = int64_t(1) << 31;
bool rest_konst(JitUnit& u, int64_t d) {
    Puf& p = u.code;
    if (d < 2 || d > REST_ZWEIER_MAX) return false;
    if ((d & (d - 1)) == 0) {
        mov_rr(u, RSI, RAX);
        x86::x_cqo(p);  // RDX: 0, or -1 for a negative n
        x86::alu_r_imm(p, ALU_AND, W64, RDX, d - 1);
        x86::alu_rr(p, ALU_ADD, W64, RAX, RDX);
        x86::alu_r_imm(p, ALU_AND, W64, RAX, d - 1);
        x86::alu_rr(p, ALU_SUB, W64, RAX, RDX);
        return true;
    }
    using u128 = unsigned __int128;
    uint32_t k = 64;
    u128 mm = 0;
    for (; k < 127; k++) {
        const u128 zwei_k = u128(1) << k;
        mm = zwei_k / u128(d) + 1;  // d no power of two: 2^k / d is no integer
        if (mm >= (u128(1) << 63)) return false;
        if (((mm * u128(d) - zwei_k) << 52) < zwei_k) break;
    }
    if (k >= 127 || d > INT32_MAX) return false;
    mov_rr(u, RSI, RAX);
    konst_op(u, uint64_t(mm), [&](const Mem& x) { x86::rm(p, 0xF7, W64, F7_IMUL, x); });  // RDX:RAX = RAX * [x]
    if (k > 64) x86::shift_r_imm(p, EXT_SAR, W64, RDX, k - 64);
    x86::x_bt_r_imm(p, W64, RSI, 63);
    x86::alu_r_imm(p, ALU_ADC, W64, RDX, 0);
    x86::rr(p, 0x69, W64, RAX, RDX);  // IMUL RAX, RDX, -d
    x86::puf_d(p, uint32_t(-d));
    x86::alu_rr(p, ALU_ADD, W64, RAX, RSI);
    return true;
}

// The remainder of the number record in RAX by a constant power of two d into register a. With
// q = trunc(x / d), x / d and q * d are exact, and so is x - q * d (q * d <= |x| <= 2 q * d, or
// q = 0); the result takes the dividend's sign, which a zero remainder of a negative x lacks.
// From 2^52 on x is an integer, below 2^63 exact as an int64 (a seed of a generator kept modulo
// 2^31), and its remainder is that integer's; larger magnitudes, infinities and NaN are guards, as
// are any other word and the -0 of a negative multiple of d there.
void rest_doppelt(JitUnit& u, uint32_t a, int64_t d) {
    Puf& p = u.code;
    satz_nach_xmm(u, RAX, RDX, RAX, 0);
    x86::x_movq_r_x(p, RDX, 0);
    mov_rr(u, RCX, RDX);
    x86::alu_rr(p, ALU_ADD, W64, RCX, RCX);  // the bits without the sign
    konst_op(u, uint64_t(0x4330000000000000ull) << 1, [&](const Mem& x) { x86::rm(p, 0x3B, W64, RCX, x); });
    const uint64_t klein = jcc_feld(u, CC_B);
    konst_op(u, uint64_t(0x43E0000000000000ull) << 1, [&](const Mem& x) { x86::rm(p, 0x3B, W64, RCX, x); });
    wache(u, CC_AE);
    x86::x_cvttsd2si(p, RAX, 0);
    (void)rest_konst(u, d);  // a power of two always has its form
    test_rr(u, RAX);
    const uint64_t nz = jcc_feld(u, CC_NE);
    test_rr(u, RSI);
    wache(u, CC_S);
    flicken_hier(u, nz);
    x86::x_lea(p, W64, RAX, x86::mem_index(RAX, RAX, 1, 1));  // the tag: 2n + 1
    speichere(u, a, RAX);
    const uint64_t ende = jmp_feld(u);
    flicken_hier(u, klein);
    x86::x_movaps_rr(p, 1, 0);
    const double kehrwert = 1.0 / double(d), teiler = double(d);
    uint64_t bits = 0;
    __builtin_memcpy(&bits, &kehrwert, 8);
    konst_op(u, bits, [&](const Mem& x) { x86::rm_0f(p, 0xF2, 0, SD_MUL, 1, x); });
    x86::x_cvttsd2si(p, RAX, 1);
    x86::x_cvtsi2sd_frei(p, 1, RAX);
    __builtin_memcpy(&bits, &teiler, 8);
    konst_op(u, bits, [&](const Mem& x) { x86::rm_0f(p, 0xF2, 0, SD_MUL, 1, x); });
    x86::x_arith_sd(p, SD_SUB, 0, 1);
    x86::x_movq_r_x(p, RAX, 0);
    x86::x_mov_r_imm(p, W64, RCX, int64_t(uint64_t(1) << 63));
    x86::alu_rr(p, ALU_AND, W64, RDX, RCX);
    x86::alu_rr(p, ALU_OR, W64, RAX, RDX);
    x86::x_movq_x_r(p, 0, RAX);
    zahl_zurueck(u, a);
    flicken_hier(u, ende);
}

// b % c on small integers: the remainder takes the dividend's sign; a zero divisor (NaN) and a
// zero remainder of a negative dividend (-0) take the slow path. Two 53-bit integers cannot
// overflow IDIV.
void g_rest(JitUnit& u, uint32_t a, uint32_t b, uint32_t c) {
    uint64_t kw = 0;
    const int64_t teiler = konst_wort(u, c, &kw) ? val::smi_int(kw) : 0;
    if (teiler > 0 && (teiler <= INT32_MAX || teiler == REST_ZWEIER_MAX)) {
        // A positive constant divisor: no zero to test, the divisor an immediate.
        lade(u, RAX, b);
        // A power of two from 2 on also takes a dividend's number record (rest_doppelt).
        const bool zweier = teiler >= 2 && (teiler & (teiler - 1)) == 0;
        uint64_t doppelt = 0;
        if (!smi_bekannt(u, b)) {
            x86::x_test_r_imm(u.code, W8, RAX, 1);
            if (zweier) doppelt = jcc_feld(u, CC_E);
            else wache(u, CC_E);
        }
        x86::shift_r_imm(u.code, EXT_SAR, W64, RAX, 1);
        if (rest_konst(u, teiler)) {
            // The remainder in RAX.
            test_rr(u, RAX);
            const uint64_t nz = jcc_feld(u, CC_NE);
            test_rr(u, RSI);
            wache(u, CC_S);
            flicken_hier(u, nz);
            x86::x_lea(u.code, W64, RAX, x86::mem_index(RAX, RAX, 1, 1));  // the tag: 2n + 1
            speichere(u, a, RAX);
            if (doppelt != 0) {
                const uint64_t fertig = jmp_feld(u);
                flicken_hier(u, doppelt);
                rest_doppelt(u, a, teiler);
                flicken_hier(u, fertig);
            }
            return;
        }
        x86::x_mov_r_imm(u.code, W32, RCX, teiler);
        mov_rr(u, RSI, RAX);
        x86::x_cqo(u.code);
        x86::x_idiv_r(u.code, W64, RCX);
    } else {
        if (uint64_t f = zwei_smi_oder(u, b, c); f != 0) liste_an(u, u.wachen, uint32_t(f));
        x86::shift_r_imm(u.code, EXT_SAR, W64, RAX, 1);
        x86::shift_r_imm(u.code, EXT_SAR, W64, RCX, 1);
        test_rr(u, RCX);
        wache(u, CC_E);
        mov_rr(u, RSI, RAX);
        x86::x_cqo(u.code);
        x86::x_idiv_r(u.code, W64, RCX);
    }
    test_rr(u, RDX);
    uint64_t nz = jcc_feld(u, CC_NE);
    test_rr(u, RSI);
    wache(u, CC_S);
    flicken_hier(u, nz);
    x86::alu_rr(u.code, ALU_ADD, W64, RDX, RDX);
    x86::alu_r_imm(u.code, ALU_OR, W64, RDX, 1);
    speichere(u, a, RDX);
}

static void vergleich_doppelt(JitUnit& u, uint32_t cc, uint32_t a, uint32_t b, uint32_t c, const Gabel* g, bool tot,
                              uint64_t ende);

void g_vergleich(JitUnit& u, uint32_t cc, uint32_t a, uint32_t b, uint32_t c, const Gabel* g) {
    const bool tot = g != nullptr && g->tot;
    if (nur_doppelt(u, b, c)) {
        vergleich_doppelt(u, cc, a, b, c, g, tot, 0);
        return;
    }
    // A small-integer constant on the right whose word is an immediate: compared with that, its
    // register not loaded (the double path loads both).
    uint64_t kw = 0;
    const bool konst = konst_wort(u, c, &kw) && (kw & 1) != 0 && int64_t(kw) >= INT32_MIN && int64_t(kw) <= INT32_MAX;
    uint64_t dbl = 0;
    if (konst) {
        lade(u, RAX, b);
        if (!smi_bekannt(u, b)) {
            x86::x_test_r_imm(u.code, W8, RAX, 1);
            dbl = jcc_feld(u, CC_E);
        }
        x86::alu_r_imm(u.code, ALU_CMP, W64, RAX, int64_t(kw));
    } else {
        dbl = zwei_smi_oder(u, b, c);
        cmp_rr(u, RAX, RCX);
    }
    if (!tot) {
        mov_rr(u, RAX, R15);
        x86::x_cmov_rr(u.code, cc, W64, RAX, R14);
        speichere(u, a, RAX);
    }
    // MOV, CMOV and the store leave the flags of the compare.
    if (dbl == 0) {
        if (g != nullptr) gabel_springen(u, *g, cc);
        return;
    }
    uint64_t ende = 0;
    if (g != nullptr) gabel_springen(u, *g, cc);
    else ende = jmp_feld(u);
    flicken_hier(u, dbl);
    vergleich_doppelt(u, cc, a, b, c, g, tot, ende);
}

// The double path of a compare, `ende` the jump of its other path to the compare's end (0 none).
static void vergleich_doppelt(JitUnit& u, uint32_t cc, uint32_t a, uint32_t b, uint32_t c, const Gabel* g, bool tot,
                              uint64_t ende) {
    fern_abholen(u);
    lade(u, RAX, b);
    wert_nach_xmm(u, RAX, b, 0);
    lade(u, RCX, c);
    wert_nach_xmm(u, RCX, c, 1);
    // Unordered (NaN) sets CF and ZF, so A and AE are false for it.
    if (cc == CC_L || cc == CC_LE) x86::x_ucomisd(u.code, 1, 0);
    else x86::x_ucomisd(u.code, 0, 1);
    const uint32_t cc_d = (cc == CC_L || cc == CC_G) ? CC_A : CC_AE;
    if (!tot) {
        mov_rr(u, RAX, R15);
        x86::x_cmov_rr(u.code, cc_d, W64, RAX, R14);
        speichere(u, a, RAX);
    }
    if (g != nullptr) gabel_springen(u, *g, cc_d);
    else if (ende != 0) flicken_hier(u, ende);
}

void g_incdec(JitUnit& u, uint32_t inc, uint32_t a, uint32_t b, uint32_t c) {
    lade(u, RAX, b);
    if (!smi_bekannt(u, b)) {
        x86::x_test_r_imm(u.code, W8, RAX, 1);
        wache(u, CC_E);
    }
    // The new word's range test, as a sum's: times 2^10 it overflows 64 bits exactly when it
    // leaves the range. A variable of magnitude at most 2^50 stays far inside the range.
    const bool pruefen = !ist_begrenzt(u, b);
    // A result no one reads is not stored (the plan never marks a result that is the variable).
    const uint64_t i = (u.akt - u.start) / 2;
    const bool tot = i < u.gabel_tot.len && u.gabel_tot.ptr[i] != 0;
    if (c == 1) {
        // Prefix: the sum stays in RAX for the instruction behind, which often reads it.
        x86::x_lea(u.code, W64, RAX, m(RAX, inc ? 2 : -2));
        if (pruefen) liste_an(u, u.wachen, uint32_t(ausser_bereich(u, RAX, WORT_SKALA, RDX)));
        speichere(u, b, RAX);
        if (!tot && a != b) speichere(u, a, RAX);
        return;
    }
    x86::x_lea(u.code, W64, RCX, m(RAX, inc ? 2 : -2));
    if (pruefen) liste_an(u, u.wachen, uint32_t(ausser_bereich(u, RCX, WORT_SKALA, RDX)));
    speichere(u, b, RCX);
    if (tot) return;
    speichere(u, a, RAX);
}

// Register i as an integer whose low 32 bits are its ToInt32 (ECMA-262 §7.1.6) in r: a small
// integer untagged, a number record truncated while its magnitude is below 2^63 (the truncation
// modulo 2^32 is then ToInt32); anything else, NaN and the infinities are guards.
void zu_int32(JitUnit& u, uint32_t r, uint32_t i) {
    Puf& p = u.code;
    lade(u, r, i);
    x86::x_test_r_imm(p, W8, r, 1);
    uint64_t rec = jcc_feld(u, CC_E);
    x86::shift_r_imm(p, EXT_SAR, W64, r, 1);
    uint64_t ende = jmp_feld(u);
    flicken_hier(u, rec);
    satz_nach_xmm(u, r, RDX, RDX, 0);
    x86::x_cvttsd2si(p, r, 0);
    // The conversion's answer for NaN and magnitudes from 2^63 on is -2^63, the one word whose
    // decrement overflows.
    x86::alu_r_imm(p, ALU_CMP, W64, r, 1);
    wache(u, CC_O);
    flicken_hier(u, ende);
}

// The operator on the integers in RAX and RCX (the shift count in CL), tagged into register a.
static void bit_rechnen(JitUnit& u, uint32_t op, uint32_t a) {
    switch (op) {
    case 29: x86::alu_rr(u.code, ALU_AND, W32, RAX, RCX); break;
    case 30: x86::alu_rr(u.code, ALU_OR, W32, RAX, RCX); break;
    case 31: x86::alu_rr(u.code, ALU_XOR, W32, RAX, RCX); break;
    case 26: x86::x_shift_cl(u.code, EXT_SHL, W32, RAX); break;
    case 27: x86::x_shift_cl(u.code, EXT_SAR, W32, RAX); break;
    default: x86::x_shift_cl(u.code, EXT_SHR, W32, RAX); break;
    }
    if (op != 28) x86::x_movsxd_rr(u.code, RAX, RAX);
    x86::x_lea(u.code, W64, RAX, x86::mem_index(RAX, RAX, 1, 1));  // the tag: 2n + 1
    speichere(u, a, RAX);
}

// b op c with one operand a small-integer constant known here (the count of a shift, either
// operand of AND, OR and XOR): the operation on the other one's word with an immediate, no second
// load and no tag test of the constant. False when nothing was emitted.
static bool bit_konst(JitUnit& u, uint32_t op, uint32_t a, uint32_t b, uint32_t c) {
    Puf& p = u.code;
    uint64_t kw = 0;
    uint32_t x = 256;
    if (konst_wort(u, c, &kw)) x = b;
    else if (op >= 29 && konst_wort(u, b, &kw)) x = c;
    if (x == 256 || (kw & 1) == 0) return false;
    const uint32_t n32 = uint32_t(uint64_t(val::smi_int(kw)));  // ToInt32 / ToUint32 bits
    const int64_t t = int64_t(int32_t(n32));
    // The constant's word 2t + 1 as a sign-extended 32-bit immediate.
    if (op >= 29 && (t < -(int64_t(1) << 30) || t >= (int64_t(1) << 30))) return false;
    lade(u, RAX, x);
    if (!smi_bekannt(u, x)) {
        // Number records take the stub's second chance (zweit_bit), as on the general path.
        x86::x_test_r_imm(p, W8, RAX, 1);
        wache(u, CC_E);
    }
    const bool i32 = ist_i32(u, x);
    const uint32_t k = n32 & 31;
    switch (op) {
    case 29:
    case 30:
    case 31:
        // Bits 1 .. 32 of the words are the low 32 bits of the integers; an AND with a
        // non-negative constant below 2^30 clears every bit above, an int32 operand needs nothing
        // more, and anything else has bit 32 copied upwards. XOR clears the tag bit.
        x86::alu_r_imm(p, op == 29 ? ALU_AND : op == 30 ? ALU_OR : ALU_XOR, W64, RAX, 2 * t + 1);
        if (!i32 && !(op == 29 && t >= 0)) {
            x86::shift_r_imm(p, EXT_SHL, W64, RAX, 31);
            x86::shift_r_imm(p, EXT_SAR, W64, RAX, 31);
        }
        if (op == 31) x86::alu_r_imm(p, ALU_OR, W64, RAX, 1);
        break;
    case 27:
        if (i32) {
            // (2x + 1) >> k is x >> (k - 1), whose low bit the tag replaces.
            if (k != 0) {
                x86::shift_r_imm(p, EXT_SAR, W64, RAX, k);
                x86::alu_r_imm(p, ALU_OR, W64, RAX, 1);
            }
            break;
        }
        // The low 32 bits of the integer to the top, shifted down by 32 + k.
        x86::shift_r_imm(p, EXT_SHL, W64, RAX, 31);
        x86::shift_r_imm(p, EXT_SAR, W64, RAX, 32 + k);
        x86::x_lea(p, W64, RAX, x86::mem_index(RAX, RAX, 1, 1));  // the tag: 2n + 1
        break;
    case 28:
        if (ist_kurz(u, x)) {
            if (k != 0) {
                x86::shift_r_imm(p, EXT_SHR, W64, RAX, k);
                x86::alu_r_imm(p, ALU_OR, W64, RAX, 1);
            }
            break;
        }
        x86::shift_r_imm(p, EXT_SHL, W64, RAX, 31);
        x86::shift_r_imm(p, EXT_SHR, W64, RAX, 32 + k);
        x86::x_lea(p, W64, RAX, x86::mem_index(RAX, RAX, 1, 1));
        break;
    default:
        if (k == 0) {
            // ToInt32 alone: bit 32 of the word copied upwards.
            if (!i32) {
                x86::shift_r_imm(p, EXT_SHL, W64, RAX, 31);
                x86::shift_r_imm(p, EXT_SAR, W64, RAX, 31);
            }
        } else if (k <= 30) {
            // The word's bits 1 .. 32 - k to the top, down to bit k + 1 on: the tag bit lands on
            // bit k, which the XOR clears while it sets the new tag.
            x86::shift_r_imm(p, EXT_SHL, W64, RAX, 31 + k);
            x86::shift_r_imm(p, EXT_SAR, W64, RAX, 31);
            x86::alu_r_imm(p, ALU_XOR, W64, RAX, (int64_t(1) << k) | 1);
        } else {
            x86::shift_r_imm(p, EXT_SAR, W64, RAX, 1);
            x86::shift_r_imm(p, EXT_SHL, W64, RAX, 63);
            x86::shift_r_imm(p, EXT_SAR, W64, RAX, 31);
            x86::alu_r_imm(p, ALU_OR, W64, RAX, 1);
        }
        break;
    }
    speichere(u, a, RAX);
    return true;
}

void g_bit(JitUnit& u, uint32_t op, uint32_t a, uint32_t b, uint32_t c) {
    if (bit_konst(u, op, a, b, c)) return;
    // AND, OR and XOR take their operands either way round on every path of their own (the
    // stub's reads the registers): the one RAX holds goes first.
    if (op >= 29 && rax_hat(u, c)) std::swap(b, c);
    // Two small integers straight on; number records converted out of the way.
    uint64_t konv = zwei_smi_oder(u, b, c);
    if (konv == 0 && op >= 29 && ist_i32(u, b) && ist_i32(u, c)) {
        // On words 2x + 1 and 2y + 1 of int32 x and y, AND and OR give the word of the result,
        // XOR that word less its tag bit.
        x86::alu_rr(u.code, op == 29 ? ALU_AND : op == 30 ? ALU_OR : ALU_XOR, W64, RAX, RCX);
        if (op == 31) x86::alu_r_imm(u.code, ALU_OR, W64, RAX, 1);
        speichere(u, a, RAX);
        return;
    }
    // Number records take the stub's second chance (zweit_bit), out of the straight path's way.
    if (konv != 0) liste_an(u, u.wachen, uint32_t(konv));
    if (op == 29 && (ist_kurz(u, b) || ist_kurz(u, c))) {
        // A mask in 0 .. 2^16 - 1 keeps only bits ToInt32 leaves alone, and the words' tag bits
        // meet: AND of the words is the result's word, whatever the other small integer.
        x86::alu_rr(u.code, ALU_AND, W64, RAX, RCX);
        speichere(u, a, RAX);
        return;
    }
    if (op >= 29) {
        // Bits 1 .. 32 of the words are the low 32 bits of the integers: the operator on the
        // words, then bit 32 copied upwards, gives the word of the int32 result (XOR less its
        // tag bit).
        x86::alu_rr(u.code, op == 29 ? ALU_AND : op == 30 ? ALU_OR : ALU_XOR, W64, RAX, RCX);
        x86::shift_r_imm(u.code, EXT_SHL, W64, RAX, 31);
        x86::shift_r_imm(u.code, EXT_SAR, W64, RAX, 31);
        if (op == 31) x86::alu_r_imm(u.code, ALU_OR, W64, RAX, 1);
        speichere(u, a, RAX);
        return;
    }
    x86::shift_r_imm(u.code, EXT_SAR, W64, RAX, 1);
    x86::shift_r_imm(u.code, EXT_SAR, W64, RCX, 1);
    bit_rechnen(u, op, a);
}

// The remainder of numbers the inline path turned away, through helper-table entry 70; the field
// returned is the jump taken on its refusal (an operand that is no number).
uint64_t zweit_rest(JitUnit& u, uint32_t a, uint32_t b, uint32_t c) {
    mov_rr(u, RDI, R13);
    lade(u, RSI, b);
    lade(u, RDX, c);
    ruf_eintrag(u, K_REST);
    test_rr(u, RAX);
    const uint64_t fehl = jcc_feld(u, CC_E);
    speichere(u, a, RAX);
    return fehl;
}

uint64_t zweit_bit(JitUnit& u, uint32_t op, uint32_t a, uint32_t b, uint32_t c) {
    zu_int32(u, RAX, b);
    zu_int32(u, RCX, c);
    bit_rechnen(u, op, a);
    return 0;
}

// Two strings convert to nothing: their order is the units' order, which the helper finds.
// Anything else (numbers after the fast path's guards, objects whose conversion runs script)
// takes the cold instruction.
uint64_t zweit_vergleich(JitUnit& u, uint32_t cc, uint32_t a, uint32_t b, uint32_t c) {
    Puf& p = u.code;
    lade(u, RDI, b);
    lade(u, RSI, c);
    for (uint32_t r : {RDI, RSI}) {
        x86::x_test_r_imm(p, W8, r, 1);
        wache(u, CC_NE);
        test_rr(u, r);
        wache(u, CC_E);
        x86::alu_m_imm(p, ALU_CMP, W64, x86::mem_disp(r, 0), int64_t(val::TAG_STRING));
        wache(u, CC_NE);
    }
    ruf_eintrag(u, K_TEXT_VERGLEICH);
    x86::alu_r_imm(p, ALU_CMP, W32, RAX, 1);
    mov_rr(u, RAX, R15);
    x86::x_cmov_rr(p, cc, W64, RAX, R14);
    speichere(u, a, RAX);
    return 0;
}

// a = the helper at entry (realm, b, c), whose 0 sends the instruction to the executor.
void ruf_zwei(JitUnit& u, uint32_t a, uint32_t b, uint32_t c, uint32_t eintrag) {
    mov_rr(u, RDI, R13);
    lade(u, RSI, b);
    lade(u, RDX, c);
    ruf_eintrag(u, eintrag);
    test_rr(u, RAX);
    wache(u, CC_E);
    speichere(u, a, RAX);
}

void g_instanz(JitUnit& u, uint32_t a, uint32_t b, uint32_t c) { ruf_zwei(u, a, b, c, K_INSTANZ); }

// A loop step over for-in keys, a collected vector or a live array through helper-table entry 71:
// on to the body with the value in register a, to the loop's end at ende, and anything the
// helper leaves (iterators, holes) a guard.
void g_itnext(JitUnit& u, uint32_t a, uint32_t b, uint64_t ende) {
    mov_rr(u, RDI, R13);
    mov_rr(u, RSI, R12);
    x86::x_mov_r_imm(u.code, W32, RDX, int64_t(a | b << 8));
    ruf_eintrag(u, K_ITNEXT);
    x86::alu_r_imm(u.code, ALU_CMP, W32, RAX, 1);
    const uint64_t weiter = jcc_feld(u, CC_E);
    x86::x_test_rr(u.code, W32, RAX, RAX);
    wache(u, CC_NE);
    sprung_bc(u, 0, ende, true);
    flicken_hier(u, weiter);
}

void g_in(JitUnit& u, uint32_t a, uint32_t b, uint32_t c) { ruf_zwei(u, a, b, c, K_IN); }

// XMM0 into the element of a Float64Array or Float32Array (RAX the typed array, RCX the
// small-integer index, untagged), each kind with its own proof of the element; anything else is a
// guard.
static void ta_gleit_speichern(JitUnit& u) {
    Puf& p = u.code;
    CpBuf fehl;
    mem::cp_init(fehl);
    mov_rm(u, RDX, m(RAX, O_NATIVE));
    x86::alu_r_imm(p, ALU_CMP, W64, RDX, int64_t(typed::K_FLOAT64));
    const uint64_t f32 = jcc_feld(u, CC_NE);
    x86::x_movsd_m_x(p, ta_ganz_platz(u, 3, fehl, true), 0);
    const uint64_t fertig = jmp_feld(u);
    flicken_hier(u, f32);
    x86::alu_r_imm(p, ALU_CMP, W64, RDX, int64_t(typed::K_FLOAT32));
    wache(u, CC_NE);
    const Mem e = ta_ganz_platz(u, 2, fehl, true);
    x86::x_cvtsd2ss(p, 1, 0);
    x86::x_movss_m_x(p, e, 1);
    for (uint64_t i = 0; i < fehl.len; i++) liste_an(u, u.wachen, fehl.ptr[i]);
    flicken_hier(u, fertig);
    mem::cp_free(fehl);
}

// The operation of an arithmetic or compare consumer on d in XMM0 and its other operand; when
// that is register `fern`, its zero word means its double waits in the frame word.
static void xmm_rechnen(JitUnit& u, uint32_t op, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t fern,
                        const Gabel* g) {
    Puf& p = u.code;
    // XMM0 = d, XMM1 = the other operand; then left and right in that order.
    if (b == d && c == d) {
        x86::x_movaps_rr(p, 1, 0);
    } else {
        const uint32_t andere = b == d ? c : b;
        // d on the right: XMM1 = d first and the left operand into XMM0, which every refusal
        // below still finds holding d (the conversion's guards come before its write).
        const uint32_t x = b == d ? 1 : 0;
        if (x == 0) x86::x_movaps_rr(p, 1, 0);
        lade(u, RCX, andere);
        uint64_t gewartet = 0;
        if (andere == fern) {
            test_rr(u, RCX);
            const uint64_t wert = jcc_feld(u, CC_NE);
            fern_nach_xmm(u, x);
            gewartet = jmp_feld(u);
            flicken_hier(u, wert);
        }
        if (gewartet != 0) zahl_nach_xmm(u, RCX, x);
        else wert_nach_xmm(u, RCX, andere, x);
        if (gewartet != 0) flicken_hier(u, gewartet);
    }
    if (op == bc::OP_LT || op == bc::OP_LE || op == bc::OP_GT || op == bc::OP_GE) {
        const bool klein = op == bc::OP_LT || op == bc::OP_LE;
        if (klein) x86::x_ucomisd(p, 1, 0);
        else x86::x_ucomisd(p, 0, 1);
        const uint32_t cc_d = (op == bc::OP_LT || op == bc::OP_GT) ? CC_A : CC_AE;
        if (g == nullptr || !g->tot) {
            mov_rr(u, RAX, R15);
            x86::x_cmov_rr(p, cc_d, W64, RAX, R14);
            speichere(u, a, RAX);
        }
        // MOV, CMOV and the store leave the flags: the jump behind the compare is taken here.
        if (g != nullptr) gabel_springen(u, *g, cc_d);
    } else {
        const uint32_t sse = op == bc::OP_ADD ? SD_ADD : op == bc::OP_SUB ? SD_SUB : op == bc::OP_MUL ? SD_MUL : SD_DIV;
        x86::x_arith_sd(p, sse, 0, 1);
        traeger_merken(u);
        const uint32_t frisch = frisch_von(u, sse, b, c, d);
        if (!u.xmm_weiter && !u.xmm_fern && frisch < 256) zahl_zurueck_in(u, a, frisch, true);
        else zahl_abgeben(u, a, true);
    }
}

// The XMM0 entry of a consumer whose predecessor left register d's value in XMM0 and not in the
// register: the other operand as a double, then the operation. Anything else first boxes d into
// its register and goes back to the instruction's ordinary code at `anfang`, which takes its own
// path from there.
void g_xmm_eingang(JitUnit& u, uint32_t w, uint32_t imm, uint32_t d, uint64_t anfang, uint64_t n, uint32_t fern,
                   CpBuf& enden, const Gabel* g) {
    Puf& p = u.code;
    const uint32_t op = w & 255, a = (w >> 8) & 255, b = (w >> 16) & 255, c = w >> 24;
    (void)imm;
    // One jump past all of an instruction's entries.
    if (enden.len == 0) liste_an(u, enden, uint32_t(jmp_feld(u)));
    if (n > u.xmm_spruenge.len) n = u.xmm_spruenge.len;
    for (uint64_t i = 0; i < n; i++) flicken_hier(u, u.xmm_spruenge.ptr[i]);
    for (uint64_t i = n; i < u.xmm_spruenge.len; i++) u.xmm_spruenge.ptr[i - n] = u.xmm_spruenge.ptr[i];
    u.xmm_spruenge.len -= n;
    CpBuf wachen_vorher = u.wachen;
    mem::cp_init(u.wachen);
    if (op == bc::OP_SETI) {
        // The double into a float typed array's element; any other target takes the ordinary
        // store with d boxed.
        lade(u, RAX, a);
        lade(u, RCX, b);
        // The index untagged at once, its tag shifted into CF.
        x86::shift_r_imm(p, EXT_SAR, W64, RCX, 1);
        wache(u, CC_AE);
        rax_ist_objekt(u, 256);
        x86::x_movzx_r_m8(u.code, RDX, m(RAX, O_CLS));
        x86::alu_r_imm(p, ALU_CMP, W64, RDX, int64_t(val::CLS_TYPED_ARRAY));
        wache(u, CC_NE);
        ta_gleit_speichern(u);
    } else {
        xmm_rechnen(u, op, a, b, c, d, fern, g);
    }
    // No jump behind a result handed on that nothing reaches: it would end what RAX holds at the end.
    const uint64_t ende2 = erreichbar(u) ? jmp_feld(u) : 0;
    // Not two numbers: d boxed into its register, then the ordinary code.
    for (uint64_t i = 0; i < u.wachen.len; i++) flicken_hier(u, u.wachen.ptr[i]);
    mem::cp_free(u.wachen);
    u.wachen = wachen_vorher;
    const uint8_t weiter = u.xmm_weiter;
    u.xmm_weiter = 0;
    if (!u.xmm_gesichert) zahl_zurueck(u, d, true);
    u.xmm_weiter = weiter;
    // RAX as a left-out load at the ordinary code's start wants it.
    const uint32_t rax = rax_marke(u, anfang);
    if (rax != 0 && !rax_hat(u, rax - 1)) lade(u, RAX, rax - 1);
    flicken(u, jmp_feld(u), anfang);
    if (ende2 != 0) liste_an(u, enden, uint32_t(ende2));
}

}  // namespace jit

// The x86-64 instruction encoder of the JIT: one machine instruction at a time, appended to a
// code buffer. It knows nothing of JavaScript; every function takes the buffer first, then small
// integers for the operation, operand width, registers and immediates, or a memory operand.
//
// Short forms are chosen only where the operands alone decide them (8-bit ALU immediates, the
// accumulator forms, the shift-by-one form, the displacement size of a memory operand); jumps
// take a displacement the caller computed, relative to the end of the instruction.
//
// An instruction is appended whole or not at all. When the buffer cannot grow (no memory, or the
// buffer's limit reached), nothing of the instruction is written, the failure sticks in the
// buffer and every later append is refused too; the caller tests `puf_status` once after a run
// of encoders and refuses its translation.
//
//   x86::Puf p;
//   x86::puf_new(p);
//   x86::alu_r_imm(p, x86::ALU_SUB, x86::W64, x86::RSP, 16);   // 48 83 EC 10
//   x86::x_ret(p);
//   if (x86::puf_status(p) != 0) { /* refuse */ }
//   x86::puf_free(p);
#pragma once
#include <cstdint>

#include "foundation/mem.h"

namespace x86 {

// The code buffer. `grenze` bounds its length: growth past it fails like a failed allocation.
// `ort` is the address the code will run at when that is known before it is encoded (0 not
// known): RIP-relative operands and address loads then reach near targets from it.
struct Puf {
    Buf b;
    uint64_t grenze;
    uint8_t fehler;  // 1 once an append was refused
    uint64_t ort;
};

// Nothing the JIT makes executable may exceed its 64 MiB cap, so neither may a buffer.
constexpr uint64_t PUF_GRENZE = uint64_t(64) << 20;
// Room for the longest instruction this encoder writes: 12 bytes (REX C7 ModRM SIB disp32 imm32).
constexpr uint32_t INSN_MAX = 16;

// Register numbers; the SSE encoders use the same numbers for XMM0-XMM15.
constexpr uint32_t RAX = 0, RCX = 1, RDX = 2, RBX = 3, RSP = 4, RBP = 5, RSI = 6, RDI = 7;
constexpr uint32_t R8 = 8, R9 = 9, R10 = 10, R11 = 11, R12 = 12, R13 = 13, R14 = 14, R15 = 15;

// Operand widths.
constexpr uint32_t W8 = 0, W16 = 1, W32 = 2, W64 = 3;

// Condition codes in the processor's order.
constexpr uint32_t CC_O = 0, CC_NO = 1, CC_B = 2, CC_AE = 3, CC_E = 4, CC_NE = 5, CC_BE = 6, CC_A = 7;
constexpr uint32_t CC_S = 8, CC_NS = 9, CC_P = 10, CC_NP = 11, CC_L = 12, CC_GE = 13, CC_LE = 14, CC_G = 15;

// Group-1 ALU operations.
constexpr uint32_t ALU_ADD = 0, ALU_OR = 1, ALU_AND = 4, ALU_SUB = 5, ALU_XOR = 6, ALU_CMP = 7;
// Group extensions: shifts, the unary group, inc/dec.
constexpr uint32_t EXT_ROL = 0, EXT_SHL = 4, EXT_SHR = 5, EXT_SAR = 7;
constexpr uint32_t EXT_NOT = 2, EXT_NEG = 3, EXT_IDIV = 7;
constexpr uint32_t EXT_INC = 0, EXT_DEC = 1;
// Scalar double arithmetic opcodes (after F2 0F).
constexpr uint32_t SD_ADD = 0x58, SD_MUL = 0x59, SD_SUB = 0x5C, SD_DIV = 0x5E;

// A memory operand: [basis + index * skala + disp]. skala is 1, 2, 4 or 8 (1 without index).
struct Mem {
    uint32_t basis;
    uint32_t index;
    uint8_t mit_index;
    uint32_t skala;
    int32_t disp;
};

inline Mem mem_basis(uint32_t basis) { return Mem{basis, 0, 0, 1, 0}; }
inline Mem mem_disp(uint32_t basis, int32_t disp) { return Mem{basis, 0, 0, 1, disp}; }
inline Mem mem_index(uint32_t basis, uint32_t index, uint32_t skala, int32_t disp) {
    return Mem{basis, index, 1, skala, disp};
}
// The base of an absolute operand: [disp] or [index * scale + disp], an address below 2^31
// (mode 0 with a SIB byte naming no base).
constexpr uint32_t OHNE_BASIS = 16;
inline Mem mem_abs(int32_t adresse) { return Mem{OHNE_BASIS, 0, 0, 1, adresse}; }
inline bool abs_moeglich(uint64_t adresse) { return adresse != 0 && adresse < (uint64_t(1) << 31); }
// The base of a RIP-relative operand: [rip + disp32] (mode 0, rm 5). Its Mem holds the target's
// distance from the code's start (Puf::ort), and the encoder makes it relative to the end of the
// instruction, so only the whole-instruction encoders take it (not modrm_mem on its own).
constexpr uint32_t RIP_BASIS = 17;
// The margin kept from the ends of the reach, for displacements added to a near operand.
constexpr int64_t NAH_RAND = int64_t(1) << 24;
// Whether every instruction of the buffer reaches adresse RIP-relative.
inline bool nah_moeglich(const Puf& p, uint64_t adresse) {
    if (p.ort == 0 || adresse == 0) return false;
    const int64_t d = int64_t(adresse - p.ort);
    return d > int64_t(INT32_MIN) + int64_t(PUF_GRENZE) + NAH_RAND && d < int64_t(INT32_MAX) - NAH_RAND;
}
inline Mem mem_nah(const Puf& p, uint64_t adresse) { return Mem{RIP_BASIS, 0, 0, 1, int32_t(int64_t(adresse - p.ort))}; }

// ---------------------------------------------------------------------------------------------
// Buffer primitives

void puf_new(Puf& p);
void puf_init(Puf& p);
void puf_free(Puf& p);
// Lowers (or raises, up to PUF_GRENZE) the length the buffer may reach.
void puf_grenze(Puf& p, uint64_t grenze);
// 0 while every append went in, 1 once one was refused.
[[nodiscard]] uint32_t puf_status(const Puf& p);
inline uint64_t puf_len(const Puf& p) { return p.b.len; }
uint8_t* puf_okt(const Puf& p);
uint32_t puf_at(const Puf& p, uint64_t i);
void puf_b(Puf& p, uint32_t v);
void puf_d(Puf& p, uint32_t v);
void puf_q(Puf& p, uint64_t v);
// Appends n bytes whole or not at all; the common case, room in the block below the bound, is
// inline, since the encoders append every instruction through here.
void puf_bytes_lang(Puf& p, const uint8_t* bytes, uint64_t n);
inline void puf_bytes(Puf& p, const uint8_t* bytes, uint64_t n) {
    // len never passes cap, so the difference does not wrap, and then neither does len + n.
    if (p.fehler == 0 && n <= p.b.cap - p.b.len && p.b.len + n <= p.grenze) {
        uint8_t* d = p.b.ptr + p.b.len;
        for (uint64_t i = 0; i < n; i++) d[i] = bytes[i];
        p.b.len += n;
        return;
    }
    puf_bytes_lang(p, bytes, n);
}
// Appends the low n bytes (n at most 8) of v, little-endian: one eight-byte store when the block
// has room past them.
void puf_wort_lang(Puf& p, uint64_t v, uint32_t n);
inline void puf_wort(Puf& p, uint64_t v, uint32_t n) {
    if (p.fehler == 0 && p.b.cap - p.b.len >= 8 && p.b.len + n <= p.grenze) {
        __builtin_memcpy(p.b.ptr + p.b.len, &v, 8);
        p.b.len += n;
        return;
    }
    puf_wort_lang(p, v, n);
}
// Grows the block ahead to hold n bytes (at most the bound); when that fails the buffer stays as
// it was, and appends grow it as they need.
void puf_reserve(Puf& p, uint64_t n);
void puf_setb(Puf& p, uint64_t pos, uint32_t v);
// A field that lies partly past the end gets the bytes that fit.
void puf_setd_lang(Puf& p, uint64_t pos, uint32_t v);
inline void puf_setd(Puf& p, uint64_t pos, uint32_t v) {
    if (pos < p.b.len && p.b.len - pos >= 4) {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        __builtin_memcpy(p.b.ptr + pos, b, 4);
        return;
    }
    puf_setd_lang(p, pos, v);
}

// ---------------------------------------------------------------------------------------------
// Conversions

uint32_t u32_von_i32(int32_t v);
uint32_t u32_von_i64(int64_t v);
uint64_t u64_von_i64(int64_t v);
uint32_t reg_tief(uint32_t r);
uint32_t reg_hoch(uint32_t r);
bool acht_bit_braucht_rex(uint32_t r);
bool breite_w(uint32_t width);
void praefix_breite(Puf& p, uint32_t width);

// ---------------------------------------------------------------------------------------------
// Prefix and ModRM bytes (each call appends its own)

void rex(Puf& p, uint32_t w, uint32_t r, uint32_t x, uint32_t b, bool force);
void modrm_reg(Puf& p, uint32_t reg, uint32_t rm);
void modrm_mem(Puf& p, uint32_t reg, const Mem& m);
uint32_t mem_modus(const Mem& m);
bool mem_braucht_sib(const Mem& m);

// ---------------------------------------------------------------------------------------------
// Generic encoders

void rr(Puf& p, uint32_t opcode, uint32_t width, uint32_t reg, uint32_t rm);
void rm(Puf& p, uint32_t opcode, uint32_t width, uint32_t reg, const Mem& m);

// ---------------------------------------------------------------------------------------------
// Instructions

void x_mov_rr(Puf& p, uint32_t width, uint32_t dst, uint32_t src);
void x_mov_r_m(Puf& p, uint32_t width, uint32_t reg, const Mem& m);
void x_mov_m_r(Puf& p, uint32_t width, const Mem& m, uint32_t reg);
void x_mov_r32_m(Puf& p, uint32_t reg, const Mem& m);
void x_lea(Puf& p, uint32_t width, uint32_t reg, const Mem& m);
// A 64-bit value of 32 bits is the 32-bit move (it clears the upper half), a negative one from
// -2^31 the sign-extending imm32 form; any other is a lea from RIP when the buffer's ort puts it
// within reach, else movabs.
void x_mov_r_imm(Puf& p, uint32_t width, uint32_t reg, int64_t imm);
void x_mov_m_imm(Puf& p, uint32_t width, const Mem& m, int64_t imm);

void alu_rr(Puf& p, uint32_t op, uint32_t width, uint32_t dst, uint32_t src);
void alu_r_m(Puf& p, uint32_t op, uint32_t width, uint32_t reg, const Mem& m);
void alu_r_imm(Puf& p, uint32_t op, uint32_t width, uint32_t reg, int64_t imm);
void alu_m_imm(Puf& p, uint32_t op, uint32_t width, const Mem& m, int64_t imm);
void x_add_rr(Puf& p, uint32_t width, uint32_t dst, uint32_t src);
void x_or_rr(Puf& p, uint32_t width, uint32_t dst, uint32_t src);
void x_and_rr(Puf& p, uint32_t width, uint32_t dst, uint32_t src);
void x_sub_rr(Puf& p, uint32_t width, uint32_t dst, uint32_t src);
void x_xor_rr(Puf& p, uint32_t width, uint32_t dst, uint32_t src);
void x_cmp_rr(Puf& p, uint32_t width, uint32_t dst, uint32_t src);
void x_test_rr(Puf& p, uint32_t width, uint32_t dst, uint32_t src);
void x_add_r_m(Puf& p, uint32_t width, uint32_t reg, const Mem& m);
void x_sub_r_m(Puf& p, uint32_t width, uint32_t reg, const Mem& m);
void x_cmp_r_m(Puf& p, uint32_t width, uint32_t reg, const Mem& m);
void x_add_r_imm(Puf& p, uint32_t width, uint32_t reg, int64_t imm);
void x_or_r_imm(Puf& p, uint32_t width, uint32_t reg, int64_t imm);
void x_and_r_imm(Puf& p, uint32_t width, uint32_t reg, int64_t imm);
void x_sub_r_imm(Puf& p, uint32_t width, uint32_t reg, int64_t imm);
void x_xor_r_imm(Puf& p, uint32_t width, uint32_t reg, int64_t imm);
void x_cmp_r_imm(Puf& p, uint32_t width, uint32_t reg, int64_t imm);
void x_test_r_imm(Puf& p, uint32_t width, uint32_t reg, int64_t imm);
// TEST m, imm (F6 /0 ib, F7 /0 iw or id; a 64-bit test takes the sign-extended imm32).
void x_test_m_imm(Puf& p, uint32_t width, const Mem& m, int64_t imm);
// TEST of bits of a 32-bit word for a jump on ZF alone: the one byte that holds them all when
// there is one (F6 /0 ib, three bytes shorter), else the word. SF and PF are the byte's then.
void x_test_m_bits(Puf& p, const Mem& m, uint32_t bits);
void x_imul_rr(Puf& p, uint32_t width, uint32_t dst, uint32_t src);

void inc_dec_r(Puf& p, uint32_t which, uint32_t width, uint32_t reg);
void x_inc_r(Puf& p, uint32_t width, uint32_t reg);
void x_dec_r(Puf& p, uint32_t width, uint32_t reg);
void f7_r(Puf& p, uint32_t ext, uint32_t width, uint32_t reg);
void x_not_r(Puf& p, uint32_t width, uint32_t reg);
void x_neg_r(Puf& p, uint32_t width, uint32_t reg);
void x_idiv_r(Puf& p, uint32_t width, uint32_t reg);
void x_cqo(Puf& p);

void shift_r_imm(Puf& p, uint32_t ext, uint32_t width, uint32_t reg, uint32_t count);
void x_shl_r_imm(Puf& p, uint32_t width, uint32_t reg, uint32_t count);
void x_shr_r_imm(Puf& p, uint32_t width, uint32_t reg, uint32_t count);
void x_sar_r_imm(Puf& p, uint32_t width, uint32_t reg, uint32_t count);
void x_shift_cl(Puf& p, uint32_t ext, uint32_t width, uint32_t reg);
void x_shl_cl(Puf& p, uint32_t width, uint32_t reg);
void x_shr_cl(Puf& p, uint32_t width, uint32_t reg);
void x_sar_cl(Puf& p, uint32_t width, uint32_t reg);

void x_movsxd_rr(Puf& p, uint32_t dst, uint32_t src);
void x_bsf_rr(Puf& p, uint32_t width, uint32_t dst, uint32_t src);
// tzcnt dst, src (BMI1, F3 0F BC): the index of src's lowest set bit, its width for zero (CF set
// then, ZF for a result of zero). Unlike BSF it writes dst whatever src holds, so it waits on no
// earlier writer of dst. Widths 16, 32 and 64; the caller knows the processor has BMI1.
void x_tzcnt_rr(Puf& p, uint32_t width, uint32_t dst, uint32_t src);
// blsr dst, src (BMI1, VEX.LZ.0F38 F3 /1): dst = src & (src - 1). Widths 32 and 64; the caller
// knows the processor has BMI1.
void x_blsr_rr(Puf& p, uint32_t width, uint32_t dst, uint32_t src);
// prefetchw [m] (0F 0D /1; the caller knows the processor has it) and prefetcht0 [m] (0F 18 /1):
// a line fetched ahead, for writing or for reading.
void x_prefetchw(Puf& p, const Mem& m);
void x_prefetcht0(Puf& p, const Mem& m);
// bt reg, bit (0F BA /4 ib): CF = that bit of the register. Widths 32 and 64.
void x_bt_r_imm(Puf& p, uint32_t width, uint32_t reg, uint32_t bit);
void x_movzx_r8(Puf& p, uint32_t width, uint32_t dst, uint32_t src);
void x_movzx_r_m8(Puf& p, uint32_t reg, const Mem& m);
// A two-byte (0F) opcode with a memory operand, after a mandatory prefix (66, F2, F3; 0 none).
void rm_0f(Puf& p, uint32_t prefix, uint32_t w, uint32_t opcode, uint32_t reg, const Mem& m);
void x_movzx_r_m16(Puf& p, uint32_t reg, const Mem& m);
// Sign-extending loads into the whole 64-bit register.
void x_movsx_r_m8(Puf& p, uint32_t reg, const Mem& m);
void x_movsx_r_m16(Puf& p, uint32_t reg, const Mem& m);
void x_movsxd_r_m(Puf& p, uint32_t reg, const Mem& m);
void x_cmov_rr(Puf& p, uint32_t cc, uint32_t width, uint32_t dst, uint32_t src);
void x_setcc_r(Puf& p, uint32_t cc, uint32_t reg);

void x_push_r(Puf& p, uint32_t reg);
void x_pop_r(Puf& p, uint32_t reg);
void x_call_r(Puf& p, uint32_t reg);
void x_jmp_r(Puf& p, uint32_t reg);
void x_call_rel32(Puf& p, int32_t rel);
void x_jmp_rel32(Puf& p, int32_t rel);
void x_jmp_rel8(Puf& p, int32_t rel);
void x_jcc_rel32(Puf& p, uint32_t cc, int32_t rel);
void x_jcc_rel8(Puf& p, uint32_t cc, int32_t rel);
void x_ret(Puf& p);
void x_nop(Puf& p);

void sse_rr(Puf& p, uint32_t prefix, uint32_t w, uint32_t opcode, uint32_t reg, uint32_t rm);
void x_movq_x_r(Puf& p, uint32_t xmm, uint32_t gpr);
void x_movq_r_x(Puf& p, uint32_t gpr, uint32_t xmm);
void x_cvtsi2sd(Puf& p, uint32_t xmm, uint32_t gpr);
// CVTSI2SD writes only the low quadword and so waits on the register's last writer; XORPS xmm, xmm
// first (a zeroing idiom, no flags touched) cuts that wait off a double's chain.
void x_cvtsi2sd_frei(Puf& p, uint32_t xmm, uint32_t gpr);
// Whole-register copies and zeroing: MOVSD xmm, xmm would merge into dst's high half.
void x_movaps_rr(Puf& p, uint32_t dst, uint32_t src);
void x_xorps_rr(Puf& p, uint32_t dst, uint32_t src);
void x_cvttsd2si(Puf& p, uint32_t gpr, uint32_t xmm);
void x_arith_sd(Puf& p, uint32_t op, uint32_t dst, uint32_t src);
void x_ucomisd(Puf& p, uint32_t a, uint32_t b);
void x_movsd_x_m(Puf& p, uint32_t xmm, const Mem& m);
void x_movsd_m_x(Puf& p, const Mem& m, uint32_t xmm);
void x_movss_x_m(Puf& p, uint32_t xmm, const Mem& m);
void x_movss_m_x(Puf& p, const Mem& m, uint32_t xmm);
void x_cvtss2sd(Puf& p, uint32_t dst, uint32_t src);
void x_cvtsd2ss(Puf& p, uint32_t dst, uint32_t src);
// 16 unaligned bytes between memory and an XMM register, and the low quadword of src into both
// halves' high one of dst (punpcklqdq): two words moved or stored at once.
void x_movups_x_m(Puf& p, uint32_t xmm, const Mem& m);
void x_movups_m_x(Puf& p, const Mem& m, uint32_t xmm);
void x_punpcklqdq(Puf& p, uint32_t dst, uint32_t src);
// PSHUFD dst, src, order: dword i of dst is dword ((order >> 2i) & 3) of src (0xEE: the high qword twice).
void x_pshufd(Puf& p, uint32_t dst, uint32_t src, uint8_t order);

}  // namespace x86

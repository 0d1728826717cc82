// The x86-64 encoder: byte-exact forms, every encoder checked against the system disassembler
// over a spread of registers, memory operands and immediates, and the buffer's refusal to grow
// past its limit.
#include "js/jit/x86.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace x86;

std::vector<uint8_t> bytes_of(const Puf& p) {
    std::vector<uint8_t> v;
    for (uint64_t i = 0; i < puf_len(p); i++) v.push_back(uint8_t(puf_at(p, i)));
    return v;
}

std::string hex_bytes(const std::vector<uint8_t>& v) {
    std::string s;
    char t[4];
    for (uint8_t b : v) {
        std::snprintf(t, sizeof t, "%s%02X", s.empty() ? "" : " ", b);
        s += t;
    }
    return s;
}

std::vector<uint8_t> encode(const std::function<void(Puf&)>& f) {
    Puf p;
    puf_new(p);
    f(p);
    EXPECT_EQ(puf_status(p), 0u);
    std::vector<uint8_t> v = bytes_of(p);
    puf_free(p);
    return v;
}

// ---------------------------------------------------------------------------------------------
// Byte-exact forms

struct Exact {
    const char* what;
    std::function<void(Puf&)> emit;
    std::vector<uint8_t> want;
};

TEST(X86Exact, FormsMatchTheirBytes) {
    const std::vector<Exact> cases = {
        {"rm base RBP disp 0 takes an 8-bit zero displacement", [](Puf& p) { rm(p, 0x8B, W64, RAX, mem_basis(RBP)); }, {0x48, 0x8B, 0x45, 0x00}},
        {"rm base R13 disp 0 takes an 8-bit zero displacement", [](Puf& p) { rm(p, 0x8B, W64, RAX, mem_basis(R13)); }, {0x49, 0x8B, 0x45, 0x00}},
        {"rm base RSP needs SIB 0x24", [](Puf& p) { rm(p, 0x8B, W64, RAX, mem_basis(RSP)); }, {0x48, 0x8B, 0x04, 0x24}},
        {"rm base R12 needs SIB 0x24", [](Puf& p) { rm(p, 0x8B, W64, RAX, mem_basis(R12)); }, {0x49, 0x8B, 0x04, 0x24}},
        {"rm r14 from r12 + disp32 takes SIB and a 32-bit displacement", [](Puf& p) { rm(p, 0x8B, W64, R14, mem_disp(R12, 0x200)); },
         {0x4D, 0x8B, 0xB4, 0x24, 0x00, 0x02, 0x00, 0x00}},
        {"rm rcx from an absolute address takes SIB 0x25 and the address", [](Puf& p) { rm(p, 0x8B, W64, RCX, mem_abs(0x2C3308)); },
         {0x48, 0x8B, 0x0C, 0x25, 0x08, 0x33, 0x2C, 0x00}},
        {"rm 32-bit r8d from an absolute address needs REX.R only", [](Puf& p) { rm(p, 0x8B, W32, R8, mem_abs(0x12345678)); },
         {0x44, 0x8B, 0x04, 0x25, 0x78, 0x56, 0x34, 0x12}},
        {"cmp [rdx * 8 + absolute], r8 takes SIB base 5 in mode 0", [](Puf& p) { rm(p, 0x39, W64, R8, mem_index(OHNE_BASIS, RDX, 8, 0x1000)); },
         {0x4C, 0x39, 0x04, 0xD5, 0x00, 0x10, 0x00, 0x00}},
        {"mov r9 from [r11 * 1 + absolute] needs REX.X", [](Puf& p) { rm(p, 0x8B, W64, R9, mem_index(OHNE_BASIS, R11, 1, 0x20)); },
         {0x4E, 0x8B, 0x0C, 0x1D, 0x20, 0x00, 0x00, 0x00}},
        {"cmp qword [absolute], 0 puts the immediate after the address", [](Puf& p) { alu_m_imm(p, ALU_CMP, W64, mem_abs(0x1000), 0); },
         {0x48, 0x83, 0x3C, 0x25, 0x00, 0x10, 0x00, 0x00, 0x00}},
        {"lea r8d from r8 + r8 + 1 takes REX.RXB and a SIB byte", [](Puf& p) { x_lea(p, W32, R8, mem_index(R8, R8, 1, 1)); },
         {0x47, 0x8D, 0x44, 0x00, 0x01}},
        {"rm 32-bit r9d from rsp + 16", [](Puf& p) { rm(p, 0x8B, W32, R9, mem_disp(RSP, 16)); }, {0x44, 0x8B, 0x4C, 0x24, 0x10}},
        {"rm 32-bit eax from rbx - 128 needs no REX", [](Puf& p) { rm(p, 0x8B, W32, RAX, mem_disp(RBX, -128)); }, {0x8B, 0x43, 0x80}},
        {"rm store rcx to rbx + 128 takes disp32", [](Puf& p) { rm(p, 0x89, W64, RCX, mem_disp(RBX, 128)); },
         {0x48, 0x89, 0x8B, 0x80, 0x00, 0x00, 0x00}},
        {"mov r64 imm 0x7FFFFFFF is the 5-byte 32-bit move", [](Puf& p) { x_mov_r_imm(p, W64, RAX, 0x7FFFFFFF); },
         {0xB8, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"mov r64 imm 0x80000000 is the 32-bit move, which clears the upper half", [](Puf& p) { x_mov_r_imm(p, W64, RAX, 0x80000000LL); },
         {0xB8, 0x00, 0x00, 0x00, 0x80}},
        {"mov r11 imm 0xFFFFFFFF is the 32-bit move with REX.B", [](Puf& p) { x_mov_r_imm(p, W64, R11, 0xFFFFFFFFLL); },
         {0x41, 0xBB, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"mov r64 imm 2^32 is the 10-byte B8 form", [](Puf& p) { x_mov_r_imm(p, W64, RAX, 0x100000000LL); },
         {0x48, 0xB8, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}},
        {"mov r64 imm -1 is the 7-byte form", [](Puf& p) { x_mov_r_imm(p, W64, RAX, -1); }, {0x48, 0xC7, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"mov r64 imm -2^31 is the 7-byte form", [](Puf& p) { x_mov_r_imm(p, W64, RCX, INT32_MIN); }, {0x48, 0xC7, 0xC1, 0x00, 0x00, 0x00, 0x80}},
        {"sub rsp, 16 takes the 8-bit immediate", [](Puf& p) { alu_r_imm(p, ALU_SUB, W64, RSP, 16); }, {0x48, 0x83, 0xEC, 0x10}},
        {"cmp rax, 1000 takes the accumulator form", [](Puf& p) { alu_r_imm(p, ALU_CMP, W64, RAX, 1000); }, {0x48, 0x3D, 0xE8, 0x03, 0x00, 0x00}},
        {"cmp qword [rcx + 16], 5 takes 83 /7", [](Puf& p) { alu_m_imm(p, ALU_CMP, W64, mem_disp(RCX, 16), 5); }, {0x48, 0x83, 0x79, 0x10, 0x05}},
        {"cmp qword [r8 + 8], 1000 takes 81 /7 and imm32", [](Puf& p) { alu_m_imm(p, ALU_CMP, W64, mem_disp(R8, 8), 1000); },
         {0x49, 0x81, 0x78, 0x08, 0xE8, 0x03, 0x00, 0x00}},
        {"cmp rcx, 1000 takes 81 /7", [](Puf& p) { alu_r_imm(p, ALU_CMP, W64, RCX, 1000); }, {0x48, 0x81, 0xF9, 0xE8, 0x03, 0x00, 0x00}},
        {"rr 89 rdi into rbx", [](Puf& p) { rr(p, 0x89, W64, RDI, RBX); }, {0x48, 0x89, 0xFB}},
        {"rr 89 r13 into rdi", [](Puf& p) { rr(p, 0x89, W64, R13, RDI); }, {0x4C, 0x89, 0xEF}},
        {"test al, 1 takes A8", [](Puf& p) { x_test_r_imm(p, W8, RAX, 1); }, {0xA8, 0x01}},
        {"test sil, 1 forces REX", [](Puf& p) { x_test_r_imm(p, W8, RSI, 1); }, {0x40, 0xF6, 0xC6, 0x01}},
        {"test byte [rcx + 56], 8 takes F6 /0 ib", [](Puf& p) { x_test_m_imm(p, W8, mem_disp(RCX, 56), 8); }, {0xF6, 0x41, 0x38, 0x08}},
        {"test qword [rax + 64], -3 takes F7 /0 and imm32", [](Puf& p) { x_test_m_imm(p, W64, mem_disp(RAX, 64), -3); },
         {0x48, 0xF7, 0x40, 0x40, 0xFD, 0xFF, 0xFF, 0xFF}},
        {"test of bit 20 of dword [rax + 28] tests byte [rax + 30] for 0x10", [](Puf& p) { x_test_m_bits(p, mem_disp(RAX, 28), 0x100000); },
         {0xF6, 0x40, 0x1E, 0x10}},
        {"test of bits 0x500000 of dword [r11 + 124] tests byte [r11 + 126] (disp8 kept at 126)",
         [](Puf& p) { x_test_m_bits(p, mem_disp(R11, 124), 0x500000); }, {0x41, 0xF6, 0x43, 0x7E, 0x50}},
        {"test of bits in two bytes of dword [rcx] stays the dword test", [](Puf& p) { x_test_m_bits(p, mem_basis(RCX), 0x180); },
         {0xF7, 0x01, 0x80, 0x01, 0x00, 0x00}},
        {"test of bit 31 of dword [rsi + 4] tests byte [rsi + 7] for 0x80", [](Puf& p) { x_test_m_bits(p, mem_disp(RSI, 4), 0x80000000u); },
         {0xF6, 0x46, 0x07, 0x80}},
        {"push r12", [](Puf& p) { x_push_r(p, R12); }, {0x41, 0x54}},
        {"call rax", [](Puf& p) { x_call_r(p, RAX); }, {0xFF, 0xD0}},
        {"shift by one has no count byte", [](Puf& p) { shift_r_imm(p, EXT_SHL, W64, RAX, 1); }, {0x48, 0xD1, 0xE0}},
        {"shift by three has a count byte", [](Puf& p) { shift_r_imm(p, EXT_SHL, W64, RAX, 3); }, {0x48, 0xC1, 0xE0, 0x03}},
        // 8-bit operands in registers 4-7 mean SPL..DIL only with a REX prefix.
        {"shl sil, 1 forces REX", [](Puf& p) { shift_r_imm(p, EXT_SHL, W8, RSI, 1); }, {0x40, 0xD0, 0xE6}},
        {"neg sil forces REX", [](Puf& p) { x_neg_r(p, W8, RSI); }, {0x40, 0xF6, 0xDE}},
        {"inc dil forces REX", [](Puf& p) { x_inc_r(p, W8, RDI); }, {0x40, 0xFE, 0xC7}},
        {"sar spl, cl forces REX", [](Puf& p) { x_sar_cl(p, W8, RSP); }, {0x40, 0xD2, 0xFC}},
        {"mov sil, imm8 forces REX", [](Puf& p) { x_mov_r_imm(p, W8, RSI, 5); }, {0x40, 0xB6, 0x05}},
        {"mov al, sil forces REX", [](Puf& p) { x_mov_rr(p, W8, RAX, RSI); }, {0x40, 0x88, 0xF0}},
        {"mov al, bl needs no REX", [](Puf& p) { x_mov_rr(p, W8, RAX, RBX); }, {0x88, 0xD8}},
        {"movzx eax, sil forces REX", [](Puf& p) { x_movzx_r8(p, W32, RAX, RSI); }, {0x40, 0x0F, 0xB6, 0xC6}},
        {"bsf rcx, rax", [](Puf& p) { x_bsf_rr(p, W64, RCX, RAX); }, {0x48, 0x0F, 0xBC, 0xC8}},
        {"bsf r9, r10", [](Puf& p) { x_bsf_rr(p, W64, R9, R10); }, {0x4D, 0x0F, 0xBC, 0xCA}},
        {"bsf edx, r8d", [](Puf& p) { x_bsf_rr(p, W32, RDX, R8); }, {0x41, 0x0F, 0xBC, 0xD0}},
        // F3 before REX: a REX byte anywhere but against the opcode is ignored.
        {"tzcnt rdx, rcx puts F3 before REX.W", [](Puf& p) { x_tzcnt_rr(p, W64, RDX, RCX); }, {0xF3, 0x48, 0x0F, 0xBC, 0xD1}},
        {"tzcnt r10, r11 takes REX.R and REX.B", [](Puf& p) { x_tzcnt_rr(p, W64, R10, R11); }, {0xF3, 0x4D, 0x0F, 0xBC, 0xD3}},
        {"tzcnt eax, r8d", [](Puf& p) { x_tzcnt_rr(p, W32, RAX, R8); }, {0xF3, 0x41, 0x0F, 0xBC, 0xC0}},
        {"tzcnt cx, dx puts 66 before F3", [](Puf& p) { x_tzcnt_rr(p, W16, RCX, RDX); }, {0x66, 0xF3, 0x0F, 0xBC, 0xCA}},
        {"prefetchw [r10 + 64] takes REX.B and /1", [](Puf& p) { x_prefetchw(p, mem_disp(R10, 64)); }, {0x41, 0x0F, 0x0D, 0x4A, 0x40}},
        {"prefetcht0 [rax + 128] takes disp32", [](Puf& p) { x_prefetcht0(p, mem_disp(RAX, 128)); },
         {0x0F, 0x18, 0x88, 0x80, 0x00, 0x00, 0x00}},
        // VEX: the source's high bit inverted in the second byte, the destination inverted in vvvv.
        {"blsr rax, rcx", [](Puf& p) { x_blsr_rr(p, W64, RAX, RCX); }, {0xC4, 0xE2, 0xF8, 0xF3, 0xC9}},
        {"blsr r8, r11", [](Puf& p) { x_blsr_rr(p, W64, R8, R11); }, {0xC4, 0xC2, 0xB8, 0xF3, 0xCB}},
        {"blsr edx, r9d", [](Puf& p) { x_blsr_rr(p, W32, RDX, R9); }, {0xC4, 0xC2, 0x68, 0xF3, 0xC9}},
        {"movsd xmm0, [r9] puts F2 before REX", [](Puf& p) { x_movsd_x_m(p, 0, mem_basis(R9)); }, {0xF2, 0x41, 0x0F, 0x10, 0x01}},
        {"cvtsi2sd xmm9, r10 zeroes xmm9 first", [](Puf& p) { x_cvtsi2sd_frei(p, 9, R10); },
         {0x45, 0x0F, 0x57, 0xC9, 0xF2, 0x4D, 0x0F, 0x2A, 0xCA}},
        {"movsx rax, byte [r9] takes REX.W", [](Puf& p) { x_movsx_r_m8(p, RAX, mem_basis(R9)); }, {0x49, 0x0F, 0xBE, 0x01}},
        {"movsxd rax, [r9]", [](Puf& p) { x_movsxd_r_m(p, RAX, mem_basis(R9)); }, {0x49, 0x63, 0x01}},
        {"setne r12b", [](Puf& p) { x_setcc_r(p, CC_NE, R12); }, {0x41, 0x0F, 0x95, 0xC4}},
        {"mov eax, imm32 writes no REX", [](Puf& p) { x_mov_r_imm(p, W32, RAX, 7); }, {0xB8, 0x07, 0x00, 0x00, 0x00}},
        {"mov r9w, imm16", [](Puf& p) { x_mov_r_imm(p, W16, R9, 0x1234); }, {0x66, 0x41, 0xB9, 0x34, 0x12}},
        {"mov r10 is not turned into xor for 0", [](Puf& p) { x_mov_r_imm(p, W64, R10, 0); }, {0x41, 0xBA, 0x00, 0x00, 0x00, 0x00}},
        {"index with REX.X", [](Puf& p) { x_mov_r_m(p, W64, RAX, mem_index(RAX, R9, 4, 16)); }, {0x4A, 0x8B, 0x44, 0x88, 0x10}},
        {"disp 128 takes 32 bits", [](Puf& p) { x_mov_r_m(p, W32, RCX, mem_disp(RBX, 128)); }, {0x8B, 0x8B, 0x80, 0x00, 0x00, 0x00}},
        {"disp -128 takes 8 bits", [](Puf& p) { x_mov_r_m(p, W32, RCX, mem_disp(RBX, -128)); }, {0x8B, 0x4B, 0x80}},
        {"mov m imm at width 3 takes imm32", [](Puf& p) { x_mov_m_imm(p, W64, mem_disp(R12, 8), -2); },
         {0x49, 0xC7, 0x44, 0x24, 0x08, 0xFE, 0xFF, 0xFF, 0xFF}},
        {"movq xmm1, r8", [](Puf& p) { x_movq_x_r(p, 1, R8); }, {0x66, 0x49, 0x0F, 0x6E, 0xC8}},
        {"bt rax, 62", [](Puf& p) { x_bt_r_imm(p, W64, RAX, 62); }, {0x48, 0x0F, 0xBA, 0xE0, 0x3E}},
        {"bt r9d, 3", [](Puf& p) { x_bt_r_imm(p, W32, R9, 3); }, {0x41, 0x0F, 0xBA, 0xE1, 0x03}},
        {"rol rcx, 2", [](Puf& p) { shift_r_imm(p, EXT_ROL, W64, RCX, 2); }, {0x48, 0xC1, 0xC1, 0x02}},
        {"movups xmm0, [r12 + 8]", [](Puf& p) { x_movups_x_m(p, 0, mem_disp(R12, 8)); }, {0x41, 0x0F, 0x10, 0x44, 0x24, 0x08}},
        {"movups [rsp + 0x280], xmm1", [](Puf& p) { x_movups_m_x(p, mem_disp(RSP, 0x280), 1); },
         {0x0F, 0x11, 0x8C, 0x24, 0x80, 0x02, 0x00, 0x00}},
        {"movups xmm9, [rax] takes REX.R", [](Puf& p) { x_movups_x_m(p, 9, mem_basis(RAX)); }, {0x44, 0x0F, 0x10, 0x08}},
        {"punpcklqdq xmm1, xmm1", [](Puf& p) { x_punpcklqdq(p, 1, 1); }, {0x66, 0x0F, 0x6C, 0xC9}},
        {"punpcklqdq xmm8, xmm2 puts 66 before REX", [](Puf& p) { x_punpcklqdq(p, 8, 2); }, {0x66, 0x44, 0x0F, 0x6C, 0xC2}},
        {"pshufd xmm1, xmm0, 0xEE", [](Puf& p) { x_pshufd(p, 1, 0, 0xEE); }, {0x66, 0x0F, 0x70, 0xC8, 0xEE}},
        {"pshufd xmm9, xmm10, 0x44 takes REX.R and REX.B", [](Puf& p) { x_pshufd(p, 9, 10, 0x44); },
         {0x66, 0x45, 0x0F, 0x70, 0xCA, 0x44}},
        {"divsd xmm0, xmm1", [](Puf& p) { x_arith_sd(p, SD_DIV, 0, 1); }, {0xF2, 0x0F, 0x5E, 0xC1}},
        {"cqo", [](Puf& p) { x_cqo(p); }, {0x48, 0x99}},
        {"jcc rel32 is not patched", [](Puf& p) { x_jcc_rel32(p, CC_E, -6); }, {0x0F, 0x84, 0xFA, 0xFF, 0xFF, 0xFF}},
        {"ret and nop", [](Puf& p) { x_ret(p); x_nop(p); }, {0xC3, 0x90}},
        {"rex with every bit", [](Puf& p) { rex(p, 1, 1, 1, 1, false); }, {0x4F}},
        {"rex with no bit is left out", [](Puf& p) { rex(p, 0, 0, 0, 0, false); }, {}},
        {"rex with no bit but forced", [](Puf& p) { rex(p, 0, 0, 0, 0, true); }, {0x40}},
        {"modrm register-direct", [](Puf& p) { modrm_reg(p, R10, RDI); }, {0xD7}},
        {"modrm with SIB and disp32", [](Puf& p) { modrm_mem(p, RCX, mem_index(R13, R12, 8, 0x1000)); }, {0x8C, 0xE5, 0x00, 0x10, 0x00, 0x00}},
        {"modrm base RBP with index takes disp8 0", [](Puf& p) { modrm_mem(p, RAX, mem_index(RBP, RCX, 2, 0)); }, {0x44, 0x4D, 0x00}},
        {"operand-size prefix only at width 1", [](Puf& p) { for (uint32_t w : {W8, W16, W32, W64}) praefix_breite(p, w); }, {0x66}},
        // RIP-relative: the displacement counts from the end of the instruction, immediates included.
        {"mov rcx from a near address is [rip + disp32]", [](Puf& p) { p.ort = 0x10000000; rm(p, 0x8B, W64, RCX, mem_nah(p, 0x10000100)); },
         {0x48, 0x8B, 0x0D, 0xF9, 0x00, 0x00, 0x00}},
        {"a near operand after other code counts from its own end", [](Puf& p) { p.ort = 0x10000000; x_ret(p); rm(p, 0x8B, W32, R8, mem_nah(p, 0x0FFFFF00)); },
         {0xC3, 0x44, 0x8B, 0x05, 0xF8, 0xFE, 0xFF, 0xFF}},
        {"cmp qword [rip], 0 puts the immediate after the displacement", [](Puf& p) { p.ort = 0x10000000; alu_m_imm(p, ALU_CMP, W64, mem_nah(p, 0x10000100), 0); },
         {0x48, 0x83, 0x3D, 0xF8, 0x00, 0x00, 0x00, 0x00}},
        {"mov qword [rip], imm32", [](Puf& p) { p.ort = 0x10000000; x_mov_m_imm(p, W64, mem_nah(p, 0x10000100), 7); },
         {0x48, 0xC7, 0x05, 0xF5, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00}},
        {"a 64-bit value near the code is a lea from rip", [](Puf& p) { p.ort = 0x7F0010000000; x_mov_r_imm(p, W64, R11, 0x7F0010000100); },
         {0x4C, 0x8D, 0x1D, 0xF9, 0x00, 0x00, 0x00}},
        {"a 64-bit value out of reach stays movabs", [](Puf& p) { p.ort = 0x7F0010000000; x_mov_r_imm(p, W64, RAX, 0x7F0090000100); },
         {0x48, 0xB8, 0x00, 0x01, 0x00, 0x90, 0x00, 0x7F, 0x00, 0x00}},
    };
    for (const Exact& c : cases) EXPECT_EQ(hex_bytes(encode(c.emit)), hex_bytes(c.want)) << c.what;
}

TEST(X86Exact, NearReachKeepsItsMargin) {
    Puf p;
    puf_new(p);
    EXPECT_FALSE(nah_moeglich(p, 0x1000)) << "no ort, no near operand";
    p.ort = uint64_t(1) << 40;
    EXPECT_TRUE(nah_moeglich(p, p.ort + 0x1000));
    EXPECT_TRUE(nah_moeglich(p, p.ort - 0x1000));
    EXPECT_TRUE(nah_moeglich(p, p.ort + (uint64_t(1) << 30)));
    EXPECT_FALSE(nah_moeglich(p, p.ort + (uint64_t(1) << 31) - 0x1000)) << "the margin for added offsets";
    EXPECT_FALSE(nah_moeglich(p, p.ort - (uint64_t(1) << 31) + PUF_GRENZE)) << "the code's own length counts";
    EXPECT_FALSE(nah_moeglich(p, 0));
    puf_free(p);
}

TEST(X86Exact, OperandHelpers) {
    EXPECT_EQ(u32_von_i32(-1), 0xFFFFFFFFu);
    EXPECT_EQ(u32_von_i64(-2), 0xFFFFFFFEu);
    EXPECT_EQ(u32_von_i64(0x1234567890LL), 0x34567890u);
    EXPECT_EQ(u64_von_i64(INT64_MIN), 0x8000000000000000ull);
    EXPECT_EQ(reg_tief(R13), 5u);
    EXPECT_EQ(reg_hoch(R13), 1u);
    EXPECT_EQ(reg_hoch(RDI), 0u);
    for (uint32_t r = 0; r < 16; r++) EXPECT_EQ(acht_bit_braucht_rex(r), r >= 4 && r <= 7) << r;
    EXPECT_TRUE(breite_w(W64));
    EXPECT_FALSE(breite_w(W32));
    struct {
        Mem m;
        uint32_t modus;
        bool sib;
    } cases[] = {
        {mem_basis(RAX), 0, false},       {mem_basis(RBP), 1, false},        {mem_basis(R13), 1, false},
        {mem_basis(RSP), 0, true},        {mem_basis(R12), 0, true},         {mem_disp(RAX, 127), 1, false},
        {mem_disp(RAX, -128), 1, false},  {mem_disp(RAX, 128), 2, false},    {mem_disp(RAX, -129), 2, false},
        {mem_index(RAX, RCX, 1, 0), 0, true}, {mem_index(R13, RCX, 4, 0), 1, true},
    };
    for (auto& c : cases) {
        EXPECT_EQ(mem_modus(c.m), c.modus) << c.m.basis << " " << c.m.disp;
        EXPECT_EQ(mem_braucht_sib(c.m), c.sib) << c.m.basis << " " << c.m.disp;
    }
}

// ---------------------------------------------------------------------------------------------
// Buffer primitives

TEST(X86Puf, ReadsAndOverwritesStayInsideTheLength) {
    Puf p;
    puf_new(p);
    puf_d(p, 0x44332211);
    puf_q(p, 0x0807060504030201ull);
    EXPECT_EQ(puf_len(p), 12u);
    EXPECT_EQ(puf_at(p, 0), 0x11u);
    EXPECT_EQ(puf_at(p, 11), 0x08u);
    EXPECT_EQ(puf_at(p, 12), 0u);
    EXPECT_EQ(puf_at(p, ~uint64_t(0)), 0u);
    puf_setb(p, 12, 0xAA);
    EXPECT_EQ(puf_len(p), 12u);
    // At the last three positions only the bytes inside the buffer are written.
    for (uint64_t pos : {9u, 10u, 11u, 12u}) {
        puf_setd(p, pos, 0xDDCCBBAA);
        EXPECT_EQ(puf_len(p), 12u);
        for (uint64_t i = pos; i < 12; i++) EXPECT_EQ(puf_at(p, i), (0xDDCCBBAAu >> (8 * (i - pos))) & 0xFF) << pos;
    }
    puf_setd(p, ~uint64_t(0) - 1, 0);
    EXPECT_EQ(puf_at(p, 0), 0x11u);
    EXPECT_EQ(puf_status(p), 0u);
    puf_free(p);
    EXPECT_EQ(puf_okt(p), nullptr);
    EXPECT_EQ(puf_len(p), 0u);
}

TEST(X86Puf, AnInstructionThatDoesNotFitIsRefusedWholeAndTheFailureSticks) {
    Puf p;
    puf_new(p);
    puf_grenze(p, 9);
    x_mov_r_imm(p, W64, RAX, -1);  // 7 bytes
    EXPECT_EQ(puf_status(p), 0u);
    x_mov_r_imm(p, W64, RCX, -1);  // would end at 14
    EXPECT_EQ(puf_len(p), 7u);
    EXPECT_EQ(puf_status(p), 1u);
    x_ret(p);  // would fit, but the buffer has failed
    EXPECT_EQ(puf_len(p), 7u);
    EXPECT_EQ(puf_status(p), 1u);
    puf_free(p);
    EXPECT_EQ(puf_status(p), 0u);
}

TEST(X86Puf, FillsExactlyToItsLimit) {
    for (uint64_t limit : {0u, 1u, 63u, 64u, 65u, 4096u, 4097u}) {
        Puf p;
        puf_new(p);
        puf_grenze(p, limit);
        for (uint64_t i = 0; i < limit; i++) x_nop(p);
        EXPECT_EQ(puf_status(p), 0u) << limit;
        EXPECT_EQ(puf_len(p), limit);
        x_nop(p);
        EXPECT_EQ(puf_status(p), 1u) << limit;
        EXPECT_EQ(puf_len(p), limit);
        puf_free(p);
    }
}

// rm writes its base + displacement forms straight into a block with room: the same bytes as
// through an instruction assembled first (an empty buffer), and refused whole at the limit.
TEST(X86Puf, RmWithRoomInTheBlockWritesTheSameBytesAndKeepsTheLimit) {
    const uint32_t bases[] = {RAX, RBX, RSP, RBP, RDI, R8, R12, R13, R15};
    const int32_t disps[] = {0, 1, -1, 127, -128, 128, -129, 0x12345, INT32_MAX, INT32_MIN};
    for (uint32_t w : {W32, W64})
        for (uint32_t op : {0x8Bu, 0x89u, 0x3Bu, 0x8Du})
            for (uint32_t r = 0; r < 16; r++)
                for (uint32_t b : bases)
                    for (int32_t d : disps)
                        for (uint32_t sk : {1u, 2u, 8u, 3u}) {
                            // A scale without an index still lands in a SIB byte's bits.
                            Mem m = mem_disp(b, d);
                            m.skala = sk;
                            const std::vector<uint8_t> leer = encode([&](Puf& p) { rm(p, op, w, r, m); });
                            Puf p;
                            puf_new(p);
                            for (int i = 0; i < 20; i++) x_nop(p);
                            ASSERT_GE(p.b.cap - p.b.len, uint64_t(INSN_MAX));
                            rm(p, op, w, r, m);
                            ASSERT_EQ(puf_status(p), 0u);
                            std::vector<uint8_t> v = bytes_of(p);
                            v.erase(v.begin(), v.begin() + 20);
                            ASSERT_EQ(hex_bytes(v), hex_bytes(leer)) << "op " << op << " width " << w << " reg " << r << " base " << b << " disp " << d << " scale " << sk;
                            // One byte short of the limit: nothing is written and the failure sticks.
                            puf_grenze(p, 20 + leer.size() * 2 - 1);
                            rm(p, op, w, r, m);
                            EXPECT_EQ(puf_len(p), 20 + leer.size());
                            EXPECT_EQ(puf_status(p), 1u);
                            puf_free(p);
                        }
}

TEST(X86Puf, AReserveGrowsTheBlockAheadUpToTheLimitOnly) {
    Puf p;
    puf_new(p);
    x_nop(p);
    puf_reserve(p, 5000);
    EXPECT_GE(p.b.cap, 5000u);
    EXPECT_EQ(puf_len(p), 1u);
    EXPECT_EQ(puf_at(p, 0), 0x90u);
    EXPECT_EQ(puf_status(p), 0u);
    puf_free(p);
    puf_new(p);
    puf_grenze(p, 100);
    puf_reserve(p, 1 << 20);
    EXPECT_LT(p.b.cap, uint64_t(1) << 20) << "no more than the limit asks";
    for (int i = 0; i < 100; i++) x_nop(p);
    EXPECT_EQ(puf_status(p), 0u);
    x_nop(p);
    EXPECT_EQ(puf_status(p), 1u);
    EXPECT_EQ(puf_len(p), 100u);
    puf_free(p);
}

TEST(X86Puf, ALimitAboveTheCapIsLoweredToIt) {
    Puf p;
    puf_new(p);
    puf_grenze(p, ~uint64_t(0));
    EXPECT_EQ(p.grenze, PUF_GRENZE);
    puf_free(p);
}

// ---------------------------------------------------------------------------------------------
// Against the disassembler

const char* const kR64[16] = {"rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi",
                              "r8",  "r9",  "r10", "r11", "r12", "r13", "r14", "r15"};
const char* const kR32[16] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi",
                              "r8d", "r9d", "r10d", "r11d", "r12d", "r13d", "r14d", "r15d"};
const char* const kR16[16] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di",
                              "r8w", "r9w", "r10w", "r11w", "r12w", "r13w", "r14w", "r15w"};
const char* const kR8[16] = {"al", "cl", "dl", "bl", "spl", "bpl", "sil", "dil",
                             "r8b", "r9b", "r10b", "r11b", "r12b", "r13b", "r14b", "r15b"};
const char* const kCc[16] = {"o", "no", "b", "ae", "e", "ne", "be", "a", "s", "ns", "p", "np", "l", "ge", "le", "g"};
const char* const kAlu[8] = {"add", "or", "adc", "sbb", "and", "sub", "xor", "cmp"};
const uint32_t kAluOps[6] = {ALU_ADD, ALU_OR, ALU_AND, ALU_SUB, ALU_XOR, ALU_CMP};
const uint32_t kWidths[4] = {W8, W16, W32, W64};

std::string reg(uint32_t width, uint32_t r) {
    switch (width) {
        case W8: return kR8[r];
        case W16: return kR16[r];
        case W32: return kR32[r];
        default: return kR64[r];
    }
}

std::string hex(uint64_t v) {
    char t[24];
    std::snprintf(t, sizeof t, "0x%" PRIx64, v);
    return t;
}

uint64_t mask(uint32_t width, int64_t v) {
    int bits = 8 << width;
    return bits == 64 ? uint64_t(v) : uint64_t(v) & ((uint64_t(1) << bits) - 1);
}

std::string imm(uint32_t width, int64_t v) { return hex(mask(width, v)); }

const char* ptr_size(uint32_t width) {
    switch (width) {
        case W8: return "BYTE PTR ";
        case W16: return "WORD PTR ";
        case W32: return "DWORD PTR ";
        default: return "QWORD PTR ";
    }
}

std::string addr(const Mem& m) {
    std::string s = "[" + std::string(kR64[m.basis]);
    if (m.mit_index) s += "+" + std::string(kR64[m.index]) + "*" + std::to_string(m.skala);
    if (m.disp > 0) s += "+" + hex(uint64_t(m.disp));
    else if (m.disp < 0) s += "-" + hex(uint64_t(-int64_t(m.disp)));
    else if ((m.basis & 7) == 5) s += "+0x0";  // RBP and R13 always carry a displacement
    return s + "]";
}

std::string mem(uint32_t width, const Mem& m) { return ptr_size(width) + addr(m); }

struct Case {
    std::string want;  // for jumps: the mnemonic; the target is added from the position
    std::function<void(Puf&)> emit;
    bool jump = false;
    int64_t rel = 0;
};

const uint32_t kRegs[] = {RAX, RCX, RBX, RSP, RBP, RSI, RDI, R8, R11, R12, R13, R15};
const uint32_t kFewRegs[] = {RAX, RSP, RBP, RSI, R9, R12, R13, R15};

std::vector<Mem> memory_operands() {
    std::vector<Mem> v;
    const uint32_t bases[] = {RAX, RBX, RSP, RBP, RDI, R8, R12, R13, R15};
    const int32_t disps[] = {0, 1, -1, 127, -128, 128, -129, 0x12345, INT32_MAX, INT32_MIN};
    for (uint32_t b : bases)
        for (int32_t d : disps) v.push_back(mem_disp(b, d));
    const uint32_t indices[] = {RAX, RCX, RBP, R9, R12, R13, R15};  // RSP cannot be an index
    const uint32_t scales[] = {1, 2, 4, 8};
    const int32_t idisps[] = {0, 16, -300};
    for (uint32_t b : {RAX, RSP, RBP, R12, R13})
        for (uint32_t i : indices)
            for (uint32_t s : scales)
                for (int32_t d : idisps)
                    if ((s + i + b) % 3 == 0 || d == 0) v.push_back(mem_index(b, i, s, d));
    return v;
}

// Immediates that fit the width as a signed or an unsigned number; 64-bit ALU forms take a
// sign-extended 32-bit immediate.
std::vector<int64_t> immediates(uint32_t width, bool imm64) {
    const int64_t all[] = {0, 1, -1, 2, 127, -128, 128, -129, 255, 256, 1000, 32767, -32768, 32768, 65535, 65536,
                           INT32_MAX, INT32_MIN, int64_t(INT32_MAX) + 1, int64_t(INT32_MIN) - 1, 0xFFFFFFFFLL,
                           0x123456789ABLL, INT64_MIN, INT64_MAX};
    int64_t lo, hi;
    switch (width) {
        case W8: lo = -128, hi = 255; break;
        case W16: lo = -32768, hi = 65535; break;
        case W32: lo = INT32_MIN, hi = 0xFFFFFFFFLL; break;
        default: lo = imm64 ? INT64_MIN : INT32_MIN, hi = imm64 ? INT64_MAX : INT32_MAX; break;
    }
    std::vector<int64_t> v;
    for (int64_t x : all)
        if (x >= lo && x <= hi) v.push_back(x);
    return v;
}

// 64-bit operands show the sign-extended immediate.
std::string alu_imm_text(uint32_t width, int64_t v) {
    if (width == W64) return hex(uint64_t(int64_t(int32_t(uint32_t(uint64_t(v))))));
    return imm(width, v);
}

std::vector<Case> all_cases() {
    std::vector<Case> cs;
    auto add = [&](std::string want, std::function<void(Puf&)> f) { cs.push_back(Case{std::move(want), std::move(f)}); };
    const std::vector<Mem> mems = memory_operands();

    for (uint32_t w : kWidths) {
        for (uint32_t a : kRegs)
            for (uint32_t b : kRegs) {
                add("mov " + reg(w, a) + "," + reg(w, b), [=](Puf& p) { x_mov_rr(p, w, a, b); });
                for (uint32_t op : kAluOps) add(std::string(kAlu[op]) + " " + reg(w, a) + "," + reg(w, b), [=](Puf& p) { alu_rr(p, op, w, a, b); });
                add("test " + reg(w, a) + "," + reg(w, b), [=](Puf& p) { x_test_rr(p, w, a, b); });
                if (w != W8) {
                    add("imul " + reg(w, a) + "," + reg(w, b), [=](Puf& p) { x_imul_rr(p, w, a, b); });
                    for (uint32_t cc = 0; cc < 16; cc += (a + b) % 5 + 1)
                        add("cmov" + std::string(kCc[cc]) + " " + reg(w, a) + "," + reg(w, b), [=](Puf& p) { x_cmov_rr(p, cc, w, a, b); });
                    add("movzx " + reg(w, a) + "," + reg(W8, b), [=](Puf& p) { x_movzx_r8(p, w, a, b); });
                    add("bsf " + reg(w, a) + "," + reg(w, b), [=](Puf& p) { x_bsf_rr(p, w, a, b); });
                    add("tzcnt " + reg(w, a) + "," + reg(w, b), [=](Puf& p) { x_tzcnt_rr(p, w, a, b); });
                    if (w != W16) add("blsr " + reg(w, a) + "," + reg(w, b), [=](Puf& p) { x_blsr_rr(p, w, a, b); });
                }
            }
        for (uint32_t a : kFewRegs) {
            add("add " + reg(w, a) + "," + reg(w, R10), [=](Puf& p) { x_add_rr(p, w, a, R10); });
            add("or " + reg(w, a) + "," + reg(w, R10), [=](Puf& p) { x_or_rr(p, w, a, R10); });
            add("and " + reg(w, a) + "," + reg(w, R10), [=](Puf& p) { x_and_rr(p, w, a, R10); });
            add("sub " + reg(w, a) + "," + reg(w, R10), [=](Puf& p) { x_sub_rr(p, w, a, R10); });
            add("xor " + reg(w, a) + "," + reg(w, R10), [=](Puf& p) { x_xor_rr(p, w, a, R10); });
            add("cmp " + reg(w, a) + "," + reg(w, R10), [=](Puf& p) { x_cmp_rr(p, w, a, R10); });
        }
        for (uint32_t r : kRegs) {
            for (int64_t v : immediates(w, w == W64)) {
                // A 64-bit value of 32 bits is encoded as the 32-bit move.
                const uint32_t wt = w == W64 && v >= 0 && v <= int64_t(UINT32_MAX) ? W32 : w;
                std::string mn = (wt == W64 && (v < INT32_MIN || v > INT32_MAX)) ? "movabs " : "mov ";
                add(mn + reg(wt, r) + "," + imm(wt, v), [=](Puf& p) { x_mov_r_imm(p, w, r, v); });
            }
            for (int64_t v : immediates(w, false)) {
                for (uint32_t op : kAluOps)
                    if ((op + r) % 3 == 0 || r == RAX || r == RSP)
                        add(std::string(kAlu[op]) + " " + reg(w, r) + "," + alu_imm_text(w, v), [=](Puf& p) { alu_r_imm(p, op, w, r, v); });
                add("test " + reg(w, r) + "," + alu_imm_text(w, v), [=](Puf& p) { x_test_r_imm(p, w, r, v); });
            }
            add("add " + reg(w, r) + "," + alu_imm_text(w, 100), [=](Puf& p) { x_add_r_imm(p, w, r, 100); });
            add("or " + reg(w, r) + "," + alu_imm_text(w, -3), [=](Puf& p) { x_or_r_imm(p, w, r, -3); });
            add("and " + reg(w, r) + "," + alu_imm_text(w, 127), [=](Puf& p) { x_and_r_imm(p, w, r, 127); });
            add("sub " + reg(w, r) + "," + alu_imm_text(w, -128), [=](Puf& p) { x_sub_r_imm(p, w, r, -128); });
            add("xor " + reg(w, r) + "," + alu_imm_text(w, 1), [=](Puf& p) { x_xor_r_imm(p, w, r, 1); });
            add("cmp " + reg(w, r) + "," + alu_imm_text(w, 0), [=](Puf& p) { x_cmp_r_imm(p, w, r, 0); });
            add("inc " + reg(w, r), [=](Puf& p) { x_inc_r(p, w, r); });
            add("dec " + reg(w, r), [=](Puf& p) { x_dec_r(p, w, r); });
            add("not " + reg(w, r), [=](Puf& p) { x_not_r(p, w, r); });
            add("neg " + reg(w, r), [=](Puf& p) { x_neg_r(p, w, r); });
            add("idiv " + reg(w, r), [=](Puf& p) { x_idiv_r(p, w, r); });
            for (uint32_t count : {1u, 2u, 31u, 63u}) {
                std::string c = count == 1 ? "1" : hex(count);
                add("shl " + reg(w, r) + "," + c, [=](Puf& p) { x_shl_r_imm(p, w, r, count); });
                add("shr " + reg(w, r) + "," + c, [=](Puf& p) { x_shr_r_imm(p, w, r, count); });
                add("sar " + reg(w, r) + "," + c, [=](Puf& p) { x_sar_r_imm(p, w, r, count); });
            }
            add("shl " + reg(w, r) + ",cl", [=](Puf& p) { x_shl_cl(p, w, r); });
            add("shr " + reg(w, r) + ",cl", [=](Puf& p) { x_shr_cl(p, w, r); });
            add("sar " + reg(w, r) + ",cl", [=](Puf& p) { x_sar_cl(p, w, r); });
        }
        for (size_t i = 0; i < mems.size(); i++) {
            const Mem m = mems[i];
            uint32_t r = kRegs[i % 12];
            add("mov " + reg(w, r) + "," + mem(w, m), [=](Puf& p) { x_mov_r_m(p, w, r, m); });
            add("mov " + mem(w, m) + "," + reg(w, r), [=](Puf& p) { x_mov_m_r(p, w, m, r); });
            uint32_t op = kAluOps[i % 6];
            add(std::string(kAlu[op]) + " " + reg(w, r) + "," + mem(w, m), [=](Puf& p) { alu_r_m(p, op, w, r, m); });
            if (i % 4 == 0) {
                add("add " + reg(w, r) + "," + mem(w, m), [=](Puf& p) { x_add_r_m(p, w, r, m); });
                add("sub " + reg(w, r) + "," + mem(w, m), [=](Puf& p) { x_sub_r_m(p, w, r, m); });
                add("cmp " + reg(w, r) + "," + mem(w, m), [=](Puf& p) { x_cmp_r_m(p, w, r, m); });
            }
            if (w != W8) add("lea " + reg(w, r) + "," + addr(m), [=](Puf& p) { x_lea(p, w, r, m); });
            std::vector<int64_t> ims = immediates(w, false);
            int64_t v = ims[i % ims.size()];
            add("mov " + mem(w, m) + "," + alu_imm_text(w, v), [=](Puf& p) { x_mov_m_imm(p, w, m, v); });
            uint32_t op_m = kAluOps[(i + 3) % 6];
            for (int64_t iv : {v, int64_t(-2), int64_t(100)})
                add(std::string(kAlu[op_m]) + " " + mem(w, m) + "," + alu_imm_text(w, iv), [=](Puf& p) { alu_m_imm(p, op_m, w, m, iv); });
            for (int64_t iv : {v, int64_t(-3), int64_t(8)})
                add("test " + mem(w, m) + "," + alu_imm_text(w, iv), [=](Puf& p) { x_test_m_imm(p, w, m, iv); });
        }
    }
    for (size_t i = 0; i < mems.size(); i++) {
        const Mem m = mems[i];
        uint32_t r = kRegs[(i + 5) % 12];
        add("mov " + reg(W32, r) + "," + mem(W32, m), [=](Puf& p) { x_mov_r32_m(p, r, m); });
        add("movzx " + reg(W32, r) + "," + mem(W8, m), [=](Puf& p) { x_movzx_r_m8(p, r, m); });
        add("movzx " + reg(W32, r) + "," + mem(W16, m), [=](Puf& p) { x_movzx_r_m16(p, r, m); });
        add("movsx " + reg(W64, r) + "," + mem(W8, m), [=](Puf& p) { x_movsx_r_m8(p, r, m); });
        add("movsx " + reg(W64, r) + "," + mem(W16, m), [=](Puf& p) { x_movsx_r_m16(p, r, m); });
        add("movsxd " + reg(W64, r) + "," + mem(W32, m), [=](Puf& p) { x_movsxd_r_m(p, r, m); });
        const std::string x = "xmm" + std::to_string(r);
        add("movsd " + x + "," + mem(W64, m), [=](Puf& p) { x_movsd_x_m(p, r, m); });
        add("movsd " + mem(W64, m) + "," + x, [=](Puf& p) { x_movsd_m_x(p, m, r); });
        add("movss " + x + "," + mem(W32, m), [=](Puf& p) { x_movss_x_m(p, r, m); });
        add("movss " + mem(W32, m) + "," + x, [=](Puf& p) { x_movss_m_x(p, m, r); });
        add("mov " + reg(W64, r) + "," + mem(W64, m), [=](Puf& p) { rm(p, 0x8B, W64, r, m); });
    }
    for (uint32_t a : kRegs)
        for (uint32_t b : kRegs) {
            add("movsxd " + reg(W64, a) + "," + reg(W32, b), [=](Puf& p) { x_movsxd_rr(p, a, b); });
            add("mov " + reg(W64, b) + "," + reg(W64, a), [=](Puf& p) { rr(p, 0x89, W64, a, b); });
        }
    for (uint32_t r = 0; r < 16; r++) {
        for (uint32_t cc = 0; cc < 16; cc++) add("set" + std::string(kCc[cc]) + " " + reg(W8, r), [=](Puf& p) { x_setcc_r(p, cc, r); });
        add("push " + reg(W64, r), [=](Puf& p) { x_push_r(p, r); });
        add("pop " + reg(W64, r), [=](Puf& p) { x_pop_r(p, r); });
        add("call " + reg(W64, r), [=](Puf& p) { x_call_r(p, r); });
        add("jmp " + reg(W64, r), [=](Puf& p) { x_jmp_r(p, r); });
        for (uint32_t g : {0u, 1u, 7u, 8u, 12u, 15u}) {
            std::string x = "xmm" + std::to_string(r), y = "xmm" + std::to_string(g);
            add("movq " + x + "," + reg(W64, g), [=](Puf& p) { x_movq_x_r(p, r, g); });
            add("movq " + reg(W64, g) + "," + x, [=](Puf& p) { x_movq_r_x(p, g, r); });
            add("cvtsi2sd " + x + "," + reg(W64, g), [=](Puf& p) { x_cvtsi2sd(p, r, g); });
            add("movaps " + x + "," + y, [=](Puf& p) { x_movaps_rr(p, r, g); });
            add("xorps " + x + "," + y, [=](Puf& p) { x_xorps_rr(p, r, g); });
            add("cvttsd2si " + reg(W64, g) + "," + x, [=](Puf& p) { x_cvttsd2si(p, g, r); });
            add("addsd " + x + "," + y, [=](Puf& p) { x_arith_sd(p, SD_ADD, r, g); });
            add("mulsd " + x + "," + y, [=](Puf& p) { x_arith_sd(p, SD_MUL, r, g); });
            add("subsd " + x + "," + y, [=](Puf& p) { x_arith_sd(p, SD_SUB, r, g); });
            add("divsd " + x + "," + y, [=](Puf& p) { x_arith_sd(p, SD_DIV, r, g); });
            add("ucomisd " + x + "," + y, [=](Puf& p) { x_ucomisd(p, r, g); });
            add("cvtss2sd " + x + "," + y, [=](Puf& p) { x_cvtss2sd(p, r, g); });
            add("cvtsd2ss " + x + "," + y, [=](Puf& p) { x_cvtsd2ss(p, r, g); });
        }
    }
    add("cqo", [](Puf& p) { x_cqo(p); });
    add("ret", [](Puf& p) { x_ret(p); });
    add("nop", [](Puf& p) { x_nop(p); });
    // Jumps last, so that backward targets stay above 0.
    auto jump = [&](std::string mn, int64_t rel, std::function<void(Puf&)> f) { cs.push_back(Case{std::move(mn), std::move(f), true, rel}); };
    for (int32_t rel : {0, 1, -2, 127, -128}) {
        jump("jmp", rel, [=](Puf& p) { x_jmp_rel8(p, rel); });
        for (uint32_t cc = 0; cc < 16; cc++) jump("j" + std::string(kCc[cc]), rel, [=](Puf& p) { x_jcc_rel8(p, cc, rel); });
    }
    for (int32_t rel : {0, 5, -5, 128, -129, 0x12345678, -1000}) {
        jump("jmp", rel, [=](Puf& p) { x_jmp_rel32(p, rel); });
        jump("call", rel, [=](Puf& p) { x_call_rel32(p, rel); });
        for (uint32_t cc = 0; cc < 16; cc++) jump("j" + std::string(kCc[cc]), rel, [=](Puf& p) { x_jcc_rel32(p, cc, rel); });
    }
    return cs;
}

bool have_objdump() {
    FILE* f = popen("command -v objdump 2>/dev/null", "r");
    if (f == nullptr) return false;
    char buf[256];
    bool found = std::fgets(buf, sizeof buf, f) != nullptr;
    pclose(f);
    return found;
}

std::string squeeze(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' || c == '\t') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Offset -> instruction text, from objdump's listing of a raw x86-64 file.
std::map<uint64_t, std::string> disassemble(const std::vector<uint8_t>& code) {
    std::map<uint64_t, std::string> out;
    char path[] = "/tmp/x86_testXXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return out;
    size_t done = 0;
    while (done < code.size()) {
        ssize_t n = write(fd, code.data() + done, code.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    close(fd);
    std::string cmd = std::string("objdump -D -b binary -mi386:x86-64 -M intel ") + path + " 2>&1";
    FILE* f = popen(cmd.c_str(), "r");
    if (f != nullptr) {
        std::string line;
        char buf[512];
        while (std::fgets(buf, sizeof buf, f) != nullptr) {
            line += buf;
            if (line.empty() || line.back() != '\n') continue;
            line.pop_back();
            // "  offset:\tbytes\ttext"; continuation lines carry no text.
            size_t colon = line.find(":\t");
            size_t tab2 = colon == std::string::npos ? std::string::npos : line.find('\t', colon + 2);
            if (tab2 != std::string::npos) {
                std::string off = squeeze(line.substr(0, colon));
                char* end = nullptr;
                uint64_t o = std::strtoull(off.c_str(), &end, 16);
                if (end != nullptr && *end == 0 && !off.empty()) out[o] = squeeze(line.substr(tab2 + 1));
            }
            line.clear();
        }
        pclose(f);
    }
    unlink(path);
    return out;
}

// The bytes p holds and objdump's listing of them (p freed); false when the encoding failed or
// objdump gave no listing.
bool listing_of(Puf& p, std::vector<uint8_t>* code, std::map<uint64_t, std::string>* dis) {
    const bool ok = puf_status(p) == 0;
    *code = bytes_of(p);
    puf_free(p);
    if (ok) *dis = disassemble(*code);
    return ok && !dis->empty();
}

TEST(X86Disassembler, EveryFormDecodesAsTheInstructionMeant) {
    if (!have_objdump()) GTEST_SKIP() << "objdump (Debian package binutils) is missing; the encoder is not checked against it";
    std::vector<Case> cs = all_cases();
    Puf p;
    puf_new(p);
    std::vector<uint64_t> at, len;
    for (const Case& c : cs) {
        uint64_t a = puf_len(p);
        c.emit(p);
        at.push_back(a);
        len.push_back(puf_len(p) - a);
    }
    std::vector<uint8_t> code;
    std::map<uint64_t, std::string> dis;
    ASSERT_TRUE(listing_of(p, &code, &dis)) << "the encoding failed or objdump gave no listing";
    int bad = 0;
    for (size_t i = 0; i < cs.size() && bad < 40; i++) {
        std::string want = cs[i].want;
        if (cs[i].jump) want += " " + hex(uint64_t(int64_t(at[i] + len[i]) + cs[i].rel));
        std::vector<uint8_t> b(code.begin() + long(at[i]), code.begin() + long(at[i] + len[i]));
        auto it = dis.find(at[i]);
        std::string got = it == dis.end() ? "(no instruction here)" : it->second;
        auto next = it == dis.end() ? dis.end() : std::next(it);
        uint64_t next_at = next == dis.end() ? code.size() : next->first;
        if (got != want || next_at != at[i] + len[i]) {
            ADD_FAILURE() << "want \"" << want << "\", objdump read \"" << got << "\" over " << (next_at - at[i])
                          << " bytes; encoded " << hex_bytes(b);
            bad++;
        }
    }
    EXPECT_GT(cs.size(), 10000u);
}

// RIP-relative forms against the disassembler: objdump reads the file as placed at 0, so a target
// at ort + x shows as "# x" behind the instruction.
TEST(X86Disassembler, NearOperandsReachTheirTargets) {
    if (!have_objdump()) GTEST_SKIP() << "objdump (Debian package binutils) is missing; the encoder is not checked against it";
    constexpr uint64_t ORT = uint64_t(0x7f1234560000);
    struct Nah {
        std::string want;  // the text before "[rip+"
        std::string nach;  // the text after the closing bracket, before the comment
        int64_t x;         // the target's distance from ort
        std::function<void(Puf&, const Mem&)> emit;
    };
    std::vector<Nah> cs;
    for (int64_t x : {int64_t(0x40), int64_t(0x123456), int64_t(-0x2000), int64_t(0x70000000)}) {
        for (uint32_t r : kRegs) {
            cs.push_back({"mov " + reg(W64, r) + ",QWORD PTR ", "", x, [=](Puf& p, const Mem& m) { x_mov_r_m(p, W64, r, m); }});
            cs.push_back({"mov DWORD PTR ", "," + reg(W32, r), x, [=](Puf& p, const Mem& m) { x_mov_m_r(p, W32, m, r); }});
            cs.push_back({"cmp QWORD PTR ", "," + reg(W64, r), x, [=](Puf& p, const Mem& m) { rm(p, 0x39, W64, r, m); }});
            cs.push_back({"lea " + reg(W64, r) + ",", "", x, [=](Puf& p, const Mem& m) { x_lea(p, W64, r, m); }});
            cs.push_back({"movzx " + reg(W32, r) + ",BYTE PTR ", "", x, [=](Puf& p, const Mem& m) { x_movzx_r_m8(p, r, m); }});
        }
        cs.push_back({"cmp QWORD PTR ", ",0x0", x, [](Puf& p, const Mem& m) { alu_m_imm(p, ALU_CMP, W64, m, 0); }});
        cs.push_back({"add QWORD PTR ", ",0x1", x, [](Puf& p, const Mem& m) { alu_m_imm(p, ALU_ADD, W64, m, 1); }});
        cs.push_back({"cmp DWORD PTR ", ",0x3e8", x, [](Puf& p, const Mem& m) { alu_m_imm(p, ALU_CMP, W32, m, 1000); }});
        cs.push_back({"mov QWORD PTR ", ",0x12345", x, [](Puf& p, const Mem& m) { x_mov_m_imm(p, W64, m, 0x12345); }});
        cs.push_back({"mov WORD PTR ", ",0x1234", x, [](Puf& p, const Mem& m) { x_mov_m_imm(p, W16, m, 0x1234); }});
        cs.push_back({"test BYTE PTR ", ",0x8", x, [](Puf& p, const Mem& m) { x_test_m_imm(p, W8, m, 8); }});
        cs.push_back({"movsd xmm9,QWORD PTR ", "", x, [](Puf& p, const Mem& m) { x_movsd_x_m(p, 9, m); }});
        cs.push_back({"movups XMMWORD PTR ", ",xmm1", x, [](Puf& p, const Mem& m) { x_movups_m_x(p, m, 1); }});
        cs.push_back({"lea r11,", "", x, [=](Puf& p, const Mem&) { x_mov_r_imm(p, W64, R11, int64_t(ORT) + x); }});
        // The forms that read a constant word behind the code.
        cs.push_back({"cmp r11,QWORD PTR ", "", x, [](Puf& p, const Mem& m) { rm(p, 0x3B, W64, R11, m); }});
        cs.push_back({"xor rsi,QWORD PTR ", "", x, [](Puf& p, const Mem& m) { alu_r_m(p, ALU_XOR, W64, RSI, m); }});
        cs.push_back({"imul r11,QWORD PTR ", "", x, [](Puf& p, const Mem& m) { rm_0f(p, 0, 1, 0xAF, R11, m); }});
        cs.push_back({"imul QWORD PTR ", "", x, [](Puf& p, const Mem& m) { rm(p, 0xF7, W64, 5, m); }});
        cs.push_back({"ucomisd xmm0,QWORD PTR ", "", x, [](Puf& p, const Mem& m) { rm_0f(p, 0x66, 0, 0x2E, 0, m); }});
        cs.push_back({"ucomisd xmm9,QWORD PTR ", "", x, [](Puf& p, const Mem& m) { rm_0f(p, 0x66, 0, 0x2E, 9, m); }});
    }
    Puf p;
    puf_new(p);
    p.ort = ORT;
    std::vector<uint64_t> at, len;
    for (const Nah& c : cs) {
        at.push_back(puf_len(p));
        c.emit(p, mem_nah(p, uint64_t(int64_t(ORT) + c.x)));
        len.push_back(puf_len(p) - at.back());
    }
    std::vector<uint8_t> code;
    std::map<uint64_t, std::string> dis;
    ASSERT_TRUE(listing_of(p, &code, &dis)) << "the encoding failed or objdump gave no listing";
    int bad = 0;
    for (size_t i = 0; i < cs.size() && bad < 40; i++) {
        const int64_t x = cs[i].x;
        const int64_t disp = x - int64_t(at[i] + len[i]);
        const std::string d = "+" + hex(uint64_t(disp));  // objdump shows the sign-extended displacement
        const std::string want = cs[i].want + "[rip" + d + "]" + cs[i].nach + " # " + hex(uint64_t(x));
        auto it = dis.find(at[i]);
        std::string got = it == dis.end() ? "(no instruction here)" : it->second;
        auto next = it == dis.end() ? dis.end() : std::next(it);
        uint64_t next_at = next == dis.end() ? code.size() : next->first;
        if (got != want || next_at != at[i] + len[i]) {
            std::vector<uint8_t> b(code.begin() + long(at[i]), code.begin() + long(at[i] + len[i]));
            ADD_FAILURE() << "want \"" << want << "\", objdump read \"" << got << "\" over " << (next_at - at[i])
                          << " bytes; encoded " << hex_bytes(b);
            bad++;
        }
    }
}

}  // namespace

/*
 * Encodes x86-64 instructions as machine code at the end of a growable byte buffer, Puf. Most
 * emitters assemble an instruction in a local Insn, or in a Wort when eight bytes suffice, and
 * hand it to put or put_wort, which copy it in one go if the block has room and otherwise go
 * through puf_bytes_lang, where the block grows. That slow path sets fehler when the limit or
 * memory runs out; from then on appends do nothing, so a caller can emit a long sequence and ask
 * puf_status once at the end. Operand order matters throughout: the generic encoders take the
 * ModRM reg field first and the rm field second, and the x_ functions map destination and source
 * onto them.
 */
#include "js/jit/x86.h"

namespace x86 {

namespace {

// One instruction being assembled; it goes into the buffer whole, so a buffer that cannot
// grow never holds half an instruction.
struct Insn {
    uint8_t b[INSN_MAX];
    uint32_t n;
    // A RIP-relative operand: the position of its disp32 (0 none) and its target's distance from
    // the code's start (Puf::ort); put makes the displacement relative to the instruction's end.
    uint32_t rip_at;
    int32_t rip_ziel;
};

// A byte beyond INSN_MAX is dropped instead of being written past b. The wider writers below go
// through here and emit the low byte first, as x86 expects.
inline void ib(Insn& e, uint32_t v) {
    if (e.n < INSN_MAX) e.b[e.n++] = uint8_t(v);
}
inline void iw(Insn& e, uint32_t v) {
    ib(e, v);
    ib(e, v >> 8);
}
inline void id(Insn& e, uint32_t v) {
    for (int i = 0; i < 4; i++) ib(e, v >> (8 * i));
}
inline void iq(Insn& e, uint64_t v) {
    for (int i = 0; i < 8; i++) ib(e, uint32_t(v >> (8 * i)));
}

// With room for the longest instruction in the block, the whole assembly area is copied at once
// (a fixed-size copy) and only its n bytes are counted.
inline void put(Puf& p, Insn& e) {
    // Zero can mean "none" because at least the ModRM byte stands before a disp32. The
    // displacement has to wait until here because an immediate may follow it, and the processor
    // counts from the end of the whole instruction. With the target at 16, 100 bytes in the buffer
    // and an instruction of 7 bytes, d is 16 - 107 = -91.
    if (e.rip_at != 0) {
        const uint32_t d = u32_von_i64(int64_t(e.rip_ziel) - int64_t(p.b.len + e.n));
        for (uint32_t i = 0; i < 4; i++) e.b[e.rip_at + i] = uint8_t(d >> (8 * i));
    }
    // The copy writes INSN_MAX bytes whatever n is, so the block needs that much room even for a
    // short instruction. The surplus bytes lie beyond len and the next append overwrites them. The
    // limit is compared with the real length n.
    if (p.fehler == 0 && p.b.cap - p.b.len >= INSN_MAX && p.b.len + e.n <= p.grenze) {
        __builtin_memcpy(p.b.ptr + p.b.len, e.b, INSN_MAX);
        p.b.len += e.n;
        return;
    }
    puf_bytes_lang(p, e.b, e.n);
}

// An instruction of at most eight bytes assembled in one word: it stays in a register, and the
// buffer takes it with one eight-byte store when the block has room.
struct Wort {
    // Bytes are collected from the low end upwards, so on little-endian x86 storing v puts them in
    // memory in emission order.
    uint64_t v;
    uint32_t n;
};
// n must be below 8 here, as a shift by 64 is undefined. The mask keeps the high bits of a
// negative displacement or wide immediate out of the bytes that follow.
inline void wb(Wort& a, uint32_t b) {
    a.v |= uint64_t(b & 255) << (8 * a.n);
    a.n++;
}
// Needs n to be at most 4. The fullest case is REX, opcode, ModRM and SIB followed by a disp32,
// which makes exactly eight bytes.
inline void wd(Wort& a, uint32_t v) {
    a.v |= uint64_t(v) << (8 * a.n);
    a.n += 4;
}
// Kept out of line so that the inlined put_wort carries no growth code into its callers.
[[gnu::noinline]] void put_wort_lang(Puf& p, uint64_t v, uint32_t n) { puf_wort_lang(p, v, n); }
inline void put_wort(Puf& p, const Wort& a) {
    if (p.fehler == 0 && p.b.cap - p.b.len >= 8 && p.b.len + a.n <= p.grenze) {
        __builtin_memcpy(p.b.ptr + p.b.len, &a.v, 8);
        p.b.len += a.n;
        return;
    }
    put_wort_lang(p, a.v, a.n);
}

inline uint32_t bit3(uint32_t r) { return (r >> 3) & 1; }
inline bool is8(uint32_t width) { return width == W8; }
// Registers 4 to 7 are the ones whose 8-bit meaning depends on a REX byte being present.
inline bool acht(uint32_t r) { return r >= 4 && r <= 7; }

// Call this before e_rex: a REX byte counts only when it stands directly before the opcode, so the
// 66 prefix has to come first.
void e_66(Insn& e, uint32_t width) {
    if (width == W16) ib(e, 0x66);
}

// w selects 64-bit operands; r, x and b are the fourth bits of the ModRM reg field, the SIB index
// and the rm or base field. A bare 0x40 carries none of them and is left out unless force asks for
// it, which the byte registers 4 to 7 need.
void e_rex(Insn& e, uint32_t w, uint32_t r, uint32_t x, uint32_t b, bool force) {
    uint32_t v = 0x40 | (w & 1) << 3 | (r & 1) << 2 | (x & 1) << 1 | (b & 1);
    if (v != 0x40 || force) ib(e, v);
}

inline void e_modrm_reg(Insn& e, uint32_t reg, uint32_t rm) { ib(e, 0xC0 | (reg & 7) << 3 | (rm & 7)); }

// Writes ModRM, the SIB byte if needed and the displacement. Only the low three bits of the
// registers go in here; the fourth must already be in the REX byte from e_rex_mem. Example: reg 1,
// base R12, disp 8 gives 4C 24 08, that is mode 1 with rm 4, a SIB byte without index, and a
// disp8.
void e_modrm_mem(Insn& e, uint32_t reg, const Mem& m) {
    if (m.basis == RIP_BASIS) {
        // Mode 0 with rm 5: disp32 from the end of the instruction, filled in by put.
        ib(e, (reg & 7) << 3 | 5);
        e.rip_at = e.n;
        e.rip_ziel = m.disp;
        id(e, 0);
        return;
    }
    if (m.basis == OHNE_BASIS) {
        // SIB base 5 in mode 0: disp32 with no base, plus the scaled index when there is one.
        ib(e, (reg & 7) << 3 | 4);
        const uint32_t ss = m.skala == 2 ? 1 : m.skala == 4 ? 2 : m.skala == 8 ? 3 : 0;
        // 0x25 is a SIB byte with index 4 (none) and base 5. The shorter form without SIB is not
        // available for an absolute address, since in 64-bit mode it means RIP-relative.
        ib(e, m.mit_index ? ss << 6 | (m.index & 7) << 3 | 5 : 0x25);
        id(e, u32_von_i32(m.disp));
        return;
    }
    uint32_t mode = mem_modus(m);
    if (mem_braucht_sib(m)) {
        ib(e, mode << 6 | (reg & 7) << 3 | 4);
        uint32_t ss = m.skala == 2 ? 1 : m.skala == 4 ? 2 : m.skala == 8 ? 3 : 0;
        // Index 4 without REX.X means "no index", so RSP cannot serve as an index. R12 can,
        // because its fourth bit travels in REX.X.
        uint32_t i = m.mit_index ? (m.index & 7) : 4;
        ib(e, ss << 6 | i << 3 | (m.basis & 7));
    } else {
        ib(e, mode << 6 | (reg & 7) << 3 | (m.basis & 7));
    }
    if (mode == 1) ib(e, u32_von_i32(m.disp));
    else if (mode == 2) id(e, u32_von_i32(m.disp));
}

// REX for a memory operand: X from the index (when there is one), B from the base.
void e_rex_mem(Insn& e, uint32_t w, uint32_t reg, const Mem& m, bool force) {
    e_rex(e, w, bit3(reg), m.mit_index ? bit3(m.index) : 0, bit3(m.basis), force);
}

// An immediate of the operand width (imm32 for 64-bit operands, which the processor sign-extends).
void e_imm(Insn& e, uint32_t width, int64_t imm) {
    if (width == W8) ib(e, u32_von_i64(imm));
    else if (width == W16) iw(e, u32_von_i64(imm));
    else id(e, u32_von_i64(imm));
}

// The register-direct forms of the one-register groups (F6/F7, FE/FF, D0/D1, C0/C1, D2/D3): an
// 8-bit operand in registers 4-7 gets a REX so it means SPL..DIL, not AH..BH.
void e_group_r(Insn& e, uint32_t op8, uint32_t op, uint32_t ext, uint32_t width, uint32_t reg) {
    e_66(e, width);
    e_rex(e, breite_w(width), 0, 0, bit3(reg), is8(width) && acht(reg));
    ib(e, is8(width) ? op8 : op);
    e_modrm_reg(e, ext, reg);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Buffer primitives

void puf_new(Puf& p) { p = Puf{Buf{nullptr, 0, 0}, PUF_GRENZE, 0, 0}; }
void puf_init(Puf& p) { p = Puf{Buf{nullptr, 0, 0}, PUF_GRENZE, 0, 0}; }

// The block goes back with its capacity, not its length. Afterwards p is empty and usable again,
// so a second call frees nothing; the error flag, the limit and ort are reset as well.
void puf_free(Puf& p) {
    if (p.b.ptr != nullptr) mem::heap_free(p.b.ptr, p.b.cap);
    p = Puf{Buf{nullptr, 0, 0}, PUF_GRENZE, 0, 0};
}

// The limit can be lowered, but a value above PUF_GRENZE is cut to it.
void puf_grenze(Puf& p, uint64_t grenze) { p.grenze = grenze < PUF_GRENZE ? grenze : PUF_GRENZE; }

uint32_t puf_status(const Puf& p) { return p.fehler ? 1 : 0; }
uint8_t* puf_okt(const Puf& p) { return p.b.ptr; }
// A position past the end reads as 0, which the result alone does not tell apart from a real zero
// byte.
uint32_t puf_at(const Puf& p, uint64_t i) { return i < p.b.len ? p.b.ptr[i] : 0; }

// Appends all n bytes or none. A passed limit or a failed growth sets fehler and leaves len as it
// was, and the check at the top then makes later appends return at once.
void puf_bytes_lang(Puf& p, const uint8_t* bytes, uint64_t n) {
    if (p.fehler) return;
    if (n == 0) return;
    // len never passes grenze, which never passes PUF_GRENZE, so the sum cannot wrap.
    uint64_t need = p.b.len + n;
    if (n > PUF_GRENZE || need > p.grenze) {
        p.fehler = 1;
        return;
    }
    if (need > p.b.cap && !mem::block_grow(p.b.ptr, p.b.len, p.b.cap, need, mem::BUF_FIRST_CAP, p.grenze)) {
        p.fehler = 1;
        return;
    }
    for (uint64_t i = 0; i < n; i++) p.b.ptr[p.b.len + i] = bytes[i];
    p.b.len = need;
}

// n must be at most 8, the size of the local copy. The bytes of v are taken from the low end, as
// in put_wort.
void puf_wort_lang(Puf& p, uint64_t v, uint32_t n) {
    uint8_t b[8];
    __builtin_memcpy(b, &v, 8);
    puf_bytes_lang(p, b, n);
}

// This is a hint, not a promise: the request is cut to the limit, and a failed growth is ignored
// without setting fehler. A later append tries to grow again and reports the failure itself.
void puf_reserve(Puf& p, uint64_t n) {
    if (n > p.grenze) n = p.grenze;
    if (p.fehler || n <= p.b.cap) return;
    (void)mem::block_grow(p.b.ptr, p.b.len, p.b.cap, n, mem::BUF_FIRST_CAP, p.grenze);
}

void puf_b(Puf& p, uint32_t v) {
    uint8_t b = uint8_t(v);
    puf_bytes(p, &b, 1);
}

void puf_d(Puf& p, uint32_t v) {
    uint8_t b[4];
    for (int i = 0; i < 4; i++) b[i] = uint8_t(v >> (8 * i));
    puf_bytes(p, b, 4);
}

void puf_q(Puf& p, uint64_t v) {
    uint8_t b[8];
    for (int i = 0; i < 8; i++) b[i] = uint8_t(v >> (8 * i));
    puf_bytes(p, b, 8);
}

// Overwrites a byte already emitted; a position at or past len is ignored, so patching cannot
// lengthen the code.
void puf_setb(Puf& p, uint64_t pos, uint32_t v) {
    if (pos < p.b.len) p.b.ptr[pos] = uint8_t(v);
}

// Writes just the bytes that fall inside the buffer: with len 10 and pos 8, only bytes 8 and 9
// change. Testing pos < len first keeps len - pos from wrapping.
void puf_setd_lang(Puf& p, uint64_t pos, uint32_t v) {
    for (uint64_t i = 0; i < 4 && pos < p.b.len && i < p.b.len - pos; i++) p.b.ptr[pos + i] = uint8_t(v >> (8 * i));
}

// ---------------------------------------------------------------------------------------------
// Conversions

uint32_t u32_von_i32(int32_t v) { return uint32_t(v); }
uint32_t u32_von_i64(int64_t v) { return uint32_t(uint64_t(v)); }
uint64_t u64_von_i64(int64_t v) { return uint64_t(v); }
uint32_t reg_tief(uint32_t r) { return r & 7; }
uint32_t reg_hoch(uint32_t r) { return bit3(r); }
bool acht_bit_braucht_rex(uint32_t r) { return acht(r); }
bool breite_w(uint32_t width) { return width == W64; }

void praefix_breite(Puf& p, uint32_t width) {
    if (width == W16) puf_b(p, 0x66);
}

// ---------------------------------------------------------------------------------------------
// Prefix and ModRM bytes

void rex(Puf& p, uint32_t w, uint32_t r, uint32_t x, uint32_t b, bool force) {
    Insn e{{}, 0, 0, 0};
    e_rex(e, w, r, x, b, force);
    put(p, e);
}

void modrm_reg(Puf& p, uint32_t reg, uint32_t rm) {
    Insn e{{}, 0, 0, 0};
    e_modrm_reg(e, reg, rm);
    put(p, e);
}

// For a RIP-relative operand, put takes the end of these bytes as the end of the instruction. The
// displacement is therefore right only if no immediate follows.
void modrm_mem(Puf& p, uint32_t reg, const Mem& m) {
    Insn e{{}, 0, 0, 0};
    e_modrm_mem(e, reg, m);
    put(p, e);
}

// RBP and R13 as base always carry a displacement: mode 0 with base 5 means RIP-relative.
uint32_t mem_modus(const Mem& m) {
    if (m.disp == 0 && (m.basis & 7) != 5) return 0;
    if (m.disp >= -128 && m.disp <= 127) return 1;
    return 2;
}

// RSP and R12 as base can only be named through a SIB byte.
bool mem_braucht_sib(const Mem& m) { return m.mit_index || (m.basis & 7) == 4; }

// ---------------------------------------------------------------------------------------------
// Generic encoders

void rr(Puf& p, uint32_t opcode, uint32_t width, uint32_t reg, uint32_t rm) {
    Wort a{0, 0};
    if (width == W16) wb(a, 0x66);
    const uint32_t r = 0x40 | (breite_w(width) ? 8u : 0u) | bit3(reg) << 2 | bit3(rm);
    if (r != 0x40 || (is8(width) && (acht(reg) || acht(rm)))) wb(a, r);
    wb(a, opcode);
    wb(a, 0xC0 | (reg & 7) << 3 | (rm & 7));
    put_wort(p, a);
}

namespace {
// Every other form of rm, out of line so that the common one needs no saved registers.
[[gnu::noinline]] void rm_allgemein(Puf& p, uint32_t opcode, uint32_t width, uint32_t reg, const Mem& m) {
    Insn e{{}, 0, 0, 0};
    e_66(e, width);
    // REX is forced for reg alone: base and index are address registers and never name a byte
    // register.
    e_rex_mem(e, breite_w(width), reg, m, is8(width) && acht(reg));
    ib(e, opcode);
    e_modrm_mem(e, reg, m);
    put(p, e);
}
}  // namespace

void rm(Puf& p, uint32_t opcode, uint32_t width, uint32_t reg, const Mem& m) {
    // The JIT's commonest form, a 32- or 64-bit operand at base + displacement: at most eight
    // bytes (REX, opcode, ModRM, SIB, disp32).
    const uint32_t basis = m.basis;
    // Other widths, an index and the special bases take rm_allgemein. The bytes built here must
    // match what that path would produce for the same operand, so a change to mem_modus or
    // e_modrm_mem has to be repeated below.
    if ((width == W64 || width == W32) && !m.mit_index && basis < OHNE_BASIS) {
        const int32_t disp = m.disp;
        Wort a{0, 0};
        const uint32_t r = 0x40 | (width == W64 ? 8u : 0u) | bit3(reg) << 2 | bit3(basis);
        if (r != 0x40) wb(a, r);
        wb(a, opcode);
        const uint32_t mode = disp == 0 && (basis & 7) != 5 ? 0 : disp >= -128 && disp <= 127 ? 1 : 2;
        wb(a, mode << 6 | (reg & 7) << 3 | (basis & 7));
        if ((basis & 7) == 4) {
            // RSP and R12: a SIB byte without index, its scale bits as the general path sets them.
            const uint32_t sk = m.skala;
            const uint32_t ss = sk == 2 ? 1 : sk == 4 ? 2 : sk == 8 ? 3 : 0;
            wb(a, ss << 6 | 0x24);
        }
        if (mode == 1) wb(a, u32_von_i32(disp));
        else if (mode == 2) wd(a, u32_von_i32(disp));
        put_wort(p, a);
        return;
    }
    rm_allgemein(p, opcode, width, reg, m);
}

// ---------------------------------------------------------------------------------------------
// Moves

void x_mov_rr(Puf& p, uint32_t width, uint32_t dst, uint32_t src) { rr(p, is8(width) ? 0x88 : 0x89, width, src, dst); }
// 8A/8B load into reg and 88/89 store from it, so both directions pass reg and m in the same
// order. Loads of 8 and 16 bits leave the upper bits of the register as they were.
void x_mov_r_m(Puf& p, uint32_t width, uint32_t reg, const Mem& m) { rm(p, is8(width) ? 0x8A : 0x8B, width, reg, m); }
void x_mov_m_r(Puf& p, uint32_t width, const Mem& m, uint32_t reg) { rm(p, is8(width) ? 0x88 : 0x89, width, reg, m); }
// A 32-bit load clears the upper half of the 64-bit register, so the value arrives zero-extended.
void x_mov_r32_m(Puf& p, uint32_t reg, const Mem& m) { rm(p, 0x8B, W32, reg, m); }
void x_lea(Puf& p, uint32_t width, uint32_t reg, const Mem& m) { rm(p, 0x8D, width, reg, m); }

// Picks the shortest of several encodings. None of them touches the flags, so a constant can be
// loaded between a compare and its jump; turning a zero into xor would break that.
void x_mov_r_imm(Puf& p, uint32_t width, uint32_t reg, int64_t imm) {
    // A 64-bit value of 32 bits: the 32-bit move, which clears the upper half (five or six bytes
    // where the sign-extending form takes seven and movabs ten).
    if (width == W64 && imm >= 0 && imm <= int64_t(UINT32_MAX)) width = W32;
    // What remains at W64 here is negative, since the line above has turned the non-negative
    // 32-bit values into W32. C7 sign-extends its imm32: -1 becomes 48 C7 C0 FF FF FF FF for RAX.
    if (width == W32 || (width == W64 && imm >= INT32_MIN && imm <= INT32_MAX)) {
        Wort a{0, 0};
        if (width == W64) {
            wb(a, 0x48 | bit3(reg));
            wb(a, 0xC7);
            wb(a, 0xC0 | (reg & 7));
        } else {
            if (bit3(reg)) wb(a, 0x41);
            wb(a, 0xB8 + (reg & 7));
        }
        wd(a, u32_von_i64(imm));
        put_wort(p, a);
        return;
    }
    Insn e{{}, 0, 0, 0};
    if (width == W64) {
        // A value within reach of the code (an address near it): lea reg, [rip + disp32], seven
        // bytes where movabs takes ten.
        const int64_t nah = p.ort != 0 ? int64_t(u64_von_i64(imm) - (p.ort + p.b.len + 7)) : int64_t(INT64_MAX);
        if (nah >= INT32_MIN && nah <= INT32_MAX) {
            // Here the register sits in the ModRM reg field, so its fourth bit goes to REX.R
            // (shift by 2) and not to REX.B as in the other forms.
            ib(e, 0x48 | bit3(reg) << 2);
            ib(e, 0x8D);
            ib(e, (reg & 7) << 3 | 5);
            id(e, u32_von_i64(nah));
        } else {
            e_rex(e, 1, 0, 0, bit3(reg), false);
            ib(e, 0xB8 + (reg & 7));
            iq(e, u64_von_i64(imm));
        }
    } else if (width == W8) {
        e_rex(e, 0, 0, 0, bit3(reg), acht(reg));
        ib(e, 0xB0 + (reg & 7));
        ib(e, u32_von_i64(imm));
    } else {
        e_66(e, width);
        e_rex(e, 0, 0, 0, bit3(reg), false);
        ib(e, 0xB8 + (reg & 7));
        e_imm(e, width, imm);
    }
    put(p, e);
}

namespace {

// op8 (byte width) or op, with /0 and the immediate of the width: mov and test of memory.
void m_imm_0(Puf& p, uint32_t width, const Mem& m, uint8_t op8, uint8_t op, int64_t imm) {
    Insn e{{}, 0, 0, 0};
    e_66(e, width);
    // The reg field holds the extension 0 and no register, so no byte register can require a
    // forced REX.
    e_rex_mem(e, breite_w(width), 0, m, false);
    ib(e, is8(width) ? op8 : op);
    e_modrm_mem(e, 0, m);
    e_imm(e, width, imm);
    put(p, e);
}

}  // namespace

void x_mov_m_imm(Puf& p, uint32_t width, const Mem& m, int64_t imm) { m_imm_0(p, width, m, 0xC6, 0xC7, imm); }

// ---------------------------------------------------------------------------------------------
// Arithmetic and logic

void alu_rr(Puf& p, uint32_t op, uint32_t width, uint32_t dst, uint32_t src) {
    rr(p, is8(width) ? op * 8 : op * 8 + 1, width, src, dst);
}

void alu_r_m(Puf& p, uint32_t op, uint32_t width, uint32_t reg, const Mem& m) {
    rm(p, is8(width) ? op * 8 + 2 : op * 8 + 3, width, reg, m);
}

namespace {

// A register-immediate form of at most eight bytes: 66, REX, opcode, ModRM, imm32. `ext` is the
// ModRM reg field; the accumulator has its own shorter opcodes; with `kurz`, a wide immediate that
// fits a signed byte takes the 83 form.
void r_imm(Puf& p, uint32_t width, uint32_t reg, int64_t imm, uint32_t ext, uint32_t op8, uint32_t op8_rax,
           uint32_t op, uint32_t op_rax, bool kurz) {
    Wort a{0, 0};
    const uint32_t modrm = 0xC0 | (ext & 7) << 3 | (reg & 7);
    if (is8(width)) {
        if (reg != RAX) {
            if (bit3(reg) || acht(reg)) wb(a, 0x40 | bit3(reg));
            wb(a, op8);
            wb(a, modrm);
        } else {
            wb(a, op8_rax);
        }
        wb(a, u32_von_i64(imm));
    } else {
        if (width == W16) wb(a, 0x66);
        const uint32_t r = 0x40 | (breite_w(width) ? 8u : 0u) | bit3(reg);
        if (r != 0x40) wb(a, r);
        // Tested before the accumulator form because it is shorter: for RAX at W64, adding 8 takes
        // four bytes this way and six with the imm32.
        if (kurz && imm >= -128 && imm <= 127) {
            wb(a, 0x83);
            wb(a, modrm);
            wb(a, u32_von_i64(imm));
        } else {
            if (reg != RAX) {
                wb(a, op);
                wb(a, modrm);
            } else {
                wb(a, op_rax);
            }
            if (width == W16) {
                wb(a, u32_von_i64(imm));
                wb(a, u32_von_i64(imm) >> 8);
            } else {
                // At W64 the processor sign-extends these 32 bits, so imm must fit a signed 32-bit
                // value; 0x80000000 would arrive as 0xFFFFFFFF80000000.
                wd(a, u32_von_i64(imm));
            }
        }
    }
    put_wort(p, a);
}

}  // namespace

// op serves twice, as the ModRM extension and as the base of the accumulator opcode. For op 7
// (cmp) that is 81 /7, or 7 * 8 + 5 = 0x3D with RAX.
void alu_r_imm(Puf& p, uint32_t op, uint32_t width, uint32_t reg, int64_t imm) {
    r_imm(p, width, reg, imm, op, 0x80, op * 8 + 4, 0x81, op * 8 + 5, true);
}

// op [m], imm: the 8-bit immediate form when the value fits, else 81 /op (imm32, sign-extended
// at width 3).
void alu_m_imm(Puf& p, uint32_t op, uint32_t width, const Mem& m, int64_t imm) {
    Insn e{{}, 0, 0, 0};
    e_66(e, width);
    e_rex_mem(e, breite_w(width), 0, m, false);
    const bool kurz = !is8(width) && imm >= -128 && imm <= 127;
    ib(e, is8(width) ? 0x80 : kurz ? 0x83 : 0x81);
    e_modrm_mem(e, op, m);
    if (is8(width) || kurz) ib(e, u32_von_i64(imm));
    else e_imm(e, width, imm);
    put(p, e);
}

void x_add_rr(Puf& p, uint32_t width, uint32_t dst, uint32_t src) { rr(p, is8(width) ? 0x00 : 0x01, width, src, dst); }
void x_or_rr(Puf& p, uint32_t width, uint32_t dst, uint32_t src) { rr(p, is8(width) ? 0x08 : 0x09, width, src, dst); }
void x_and_rr(Puf& p, uint32_t width, uint32_t dst, uint32_t src) { rr(p, is8(width) ? 0x20 : 0x21, width, src, dst); }
void x_sub_rr(Puf& p, uint32_t width, uint32_t dst, uint32_t src) { rr(p, is8(width) ? 0x28 : 0x29, width, src, dst); }
void x_xor_rr(Puf& p, uint32_t width, uint32_t dst, uint32_t src) { rr(p, is8(width) ? 0x30 : 0x31, width, src, dst); }
void x_cmp_rr(Puf& p, uint32_t width, uint32_t dst, uint32_t src) { rr(p, is8(width) ? 0x38 : 0x39, width, src, dst); }
void x_test_rr(Puf& p, uint32_t width, uint32_t dst, uint32_t src) { rr(p, is8(width) ? 0x84 : 0x85, width, src, dst); }

void x_add_r_m(Puf& p, uint32_t width, uint32_t reg, const Mem& m) { rm(p, is8(width) ? 0x02 : 0x03, width, reg, m); }
void x_sub_r_m(Puf& p, uint32_t width, uint32_t reg, const Mem& m) { rm(p, is8(width) ? 0x2A : 0x2B, width, reg, m); }
void x_cmp_r_m(Puf& p, uint32_t width, uint32_t reg, const Mem& m) { rm(p, is8(width) ? 0x3A : 0x3B, width, reg, m); }

void x_add_r_imm(Puf& p, uint32_t width, uint32_t reg, int64_t imm) { alu_r_imm(p, ALU_ADD, width, reg, imm); }
void x_or_r_imm(Puf& p, uint32_t width, uint32_t reg, int64_t imm) { alu_r_imm(p, ALU_OR, width, reg, imm); }
void x_and_r_imm(Puf& p, uint32_t width, uint32_t reg, int64_t imm) { alu_r_imm(p, ALU_AND, width, reg, imm); }
void x_sub_r_imm(Puf& p, uint32_t width, uint32_t reg, int64_t imm) { alu_r_imm(p, ALU_SUB, width, reg, imm); }
void x_xor_r_imm(Puf& p, uint32_t width, uint32_t reg, int64_t imm) { alu_r_imm(p, ALU_XOR, width, reg, imm); }
void x_cmp_r_imm(Puf& p, uint32_t width, uint32_t reg, int64_t imm) { alu_r_imm(p, ALU_CMP, width, reg, imm); }

void x_test_r_imm(Puf& p, uint32_t width, uint32_t reg, int64_t imm) {
    // TEST has no form with a sign-extended 8-bit immediate, hence false for kurz.
    r_imm(p, width, reg, imm, 0, 0xF6, 0xA8, 0xF7, 0xA9, false);
}

void x_test_m_imm(Puf& p, uint32_t width, const Mem& m, int64_t imm) { m_imm_0(p, width, m, 0xF6, 0xF7, imm); }

// Tests bits of a 32-bit value in memory with a one-byte test when they all lie in one byte. bits
// 0x00400000 becomes test byte [m + 2], 0x40, since memory is little-endian. Rely on the zero flag
// alone afterwards: the sign flag comes from bit 7 of that byte in the short form and from bit 31
// in the long one.
void x_test_m_bits(Puf& p, const Mem& m, uint32_t bits) {
    for (uint32_t i = 0; i < 4 && bits != 0; i++)
        if ((bits & ~(uint32_t(0xFF) << (8 * i))) == 0 && m.disp <= INT32_MAX - 3) {
            Mem b = m;
            b.disp += int32_t(i);
            x_test_m_imm(p, W8, b, int64_t(bits >> (8 * i)));
            return;
        }
    // Reached when the bits span several bytes, and also for bits 0, where the test simply sets
    // the zero flag.
    x_test_m_imm(p, W32, m, int64_t(bits));
}

void x_imul_rr(Puf& p, uint32_t width, uint32_t dst, uint32_t src) {
    Insn e{{}, 0, 0, 0};
    e_66(e, width);
    e_rex(e, breite_w(width), bit3(dst), 0, bit3(src), false);
    ib(e, 0x0F);
    ib(e, 0xAF);
    // IMUL 0F AF has its destination in the reg field, the reverse of the add and sub register
    // forms above. It has no 8-bit form, so width must be W16 or more.
    e_modrm_reg(e, dst, src);
    put(p, e);
}

// INC and DEC leave the carry flag unchanged, so they do not replace an add or sub of 1 when the
// carry is read afterwards.
void inc_dec_r(Puf& p, uint32_t which, uint32_t width, uint32_t reg) {
    Insn e{{}, 0, 0, 0};
    e_group_r(e, 0xFE, 0xFF, which, width, reg);
    put(p, e);
}
void x_inc_r(Puf& p, uint32_t width, uint32_t reg) { inc_dec_r(p, EXT_INC, width, reg); }
void x_dec_r(Puf& p, uint32_t width, uint32_t reg) { inc_dec_r(p, EXT_DEC, width, reg); }

void f7_r(Puf& p, uint32_t ext, uint32_t width, uint32_t reg) {
    Insn e{{}, 0, 0, 0};
    e_group_r(e, 0xF6, 0xF7, ext, width, reg);
    put(p, e);
}
void x_not_r(Puf& p, uint32_t width, uint32_t reg) { f7_r(p, EXT_NOT, width, reg); }
void x_neg_r(Puf& p, uint32_t width, uint32_t reg) { f7_r(p, EXT_NEG, width, reg); }
// Divides the double-width value in RDX:RAX and leaves the quotient in RAX and the remainder in
// RDX. At W64, x_cqo has to come first to spread the sign of RAX into RDX. A zero divisor or a
// quotient that does not fit raises a processor exception.
void x_idiv_r(Puf& p, uint32_t width, uint32_t reg) { f7_r(p, EXT_IDIV, width, reg); }

void x_cqo(Puf& p) {
    static constexpr uint8_t b[2] = {0x48, 0x99};
    puf_bytes(p, b, 2);
}

// ---------------------------------------------------------------------------------------------
// Shifts

void shift_r_imm(Puf& p, uint32_t ext, uint32_t width, uint32_t reg, uint32_t count) {
    Insn e{{}, 0, 0, 0};
    // Shifting by one has its own opcode without a count byte. For other counts the processor uses
    // the low five bits, or six at W64, so a count of 0 shifts nothing and leaves the flags alone.
    if (count == 1) {
        e_group_r(e, 0xD0, 0xD1, ext, width, reg);
    } else {
        e_group_r(e, 0xC0, 0xC1, ext, width, reg);
        ib(e, count);
    }
    put(p, e);
}
void x_shl_r_imm(Puf& p, uint32_t width, uint32_t reg, uint32_t count) { shift_r_imm(p, EXT_SHL, width, reg, count); }
void x_shr_r_imm(Puf& p, uint32_t width, uint32_t reg, uint32_t count) { shift_r_imm(p, EXT_SHR, width, reg, count); }
void x_sar_r_imm(Puf& p, uint32_t width, uint32_t reg, uint32_t count) { shift_r_imm(p, EXT_SAR, width, reg, count); }

// The count is taken from CL, so the caller must have loaded it there, and reg should not be RCX
// unless shifting the count itself is intended.
void x_shift_cl(Puf& p, uint32_t ext, uint32_t width, uint32_t reg) {
    Insn e{{}, 0, 0, 0};
    e_group_r(e, 0xD2, 0xD3, ext, width, reg);
    put(p, e);
}
void x_shl_cl(Puf& p, uint32_t width, uint32_t reg) { x_shift_cl(p, EXT_SHL, width, reg); }
void x_shr_cl(Puf& p, uint32_t width, uint32_t reg) { x_shift_cl(p, EXT_SHR, width, reg); }
void x_sar_cl(Puf& p, uint32_t width, uint32_t reg) { x_shift_cl(p, EXT_SAR, width, reg); }

// ---------------------------------------------------------------------------------------------
// Extensions, conditional moves and sets

void x_movsxd_rr(Puf& p, uint32_t dst, uint32_t src) { rr(p, 0x63, W64, dst, src); }

// BSF dst, src: the index of src's lowest set bit (dst undefined when src is zero).
void x_bt_r_imm(Puf& p, uint32_t width, uint32_t reg, uint32_t bit) {
    Insn e{{}, 0, 0, 0};
    e_rex(e, breite_w(width), 0, 0, bit3(reg), false);
    ib(e, 0x0F);
    ib(e, 0xBA);
    // Extension 4 of 0F BA is BT, which copies the chosen bit into the carry flag and changes
    // neither the register nor the zero flag.
    e_modrm_reg(e, 4, reg);
    ib(e, bit);
    put(p, e);
}

void x_bsf_rr(Puf& p, uint32_t width, uint32_t dst, uint32_t src) {
    Insn e{{}, 0, 0, 0};
    e_66(e, width);
    e_rex(e, breite_w(width), bit3(dst), 0, bit3(src), false);
    ib(e, 0x0F);
    ib(e, 0xBC);
    e_modrm_reg(e, dst, src);
    put(p, e);
}

// Unlike BSF, TZCNT defines the result for a zero source: the operand width. It needs BMI1; a
// processor without it ignores the F3 and executes BSF.
void x_tzcnt_rr(Puf& p, uint32_t width, uint32_t dst, uint32_t src) {
    Insn e{{}, 0, 0, 0};
    // The operand-size prefix goes before F3 and the REX byte last, against the opcode.
    e_66(e, width);
    ib(e, 0xF3);
    e_rex(e, breite_w(width), bit3(dst), 0, bit3(src), false);
    ib(e, 0x0F);
    ib(e, 0xBC);
    e_modrm_reg(e, dst, src);
    put(p, e);
}

// Clears the lowest set bit of src and writes the result to dst. Example: W64, dst 0, src 1 gives
// C4 E2 F8 F3 C9. It needs BMI1 and exists for 32 and 64 bits only.
void x_blsr_rr(Puf& p, uint32_t width, uint32_t dst, uint32_t src) {
    Insn e{{}, 0, 0, 0};
    // Three-byte VEX: R, X and B inverted, map 0F38; W, the destination inverted in vvvv, L 0, no
    // prefix. The reg field holds the /1 extension.
    ib(e, 0xC4);
    ib(e, 0xC0 | (bit3(src) ^ 1) << 5 | 0x02);
    ib(e, (breite_w(width) ? 0x80 : 0) | ((~dst & 15) << 3));
    ib(e, 0xF3);
    e_modrm_reg(e, 1, src);
    put(p, e);
}

void x_movzx_r8(Puf& p, uint32_t width, uint32_t dst, uint32_t src) {
    Insn e{{}, 0, 0, 0};
    e_66(e, width);
    // Only src is read as a byte register, so it alone decides whether REX is forced.
    e_rex(e, breite_w(width), bit3(dst), 0, bit3(src), acht(src));
    ib(e, 0x0F);
    ib(e, 0xB6);
    e_modrm_reg(e, dst, src);
    put(p, e);
}

void x_movzx_r_m8(Puf& p, uint32_t reg, const Mem& m) {
    Insn e{{}, 0, 0, 0};
    e_rex_mem(e, 0, reg, m, false);
    ib(e, 0x0F);
    ib(e, 0xB6);
    e_modrm_mem(e, reg, m);
    put(p, e);
}

// The prefix is part of the opcode for many of these instructions (F2, F3) and must stand before
// REX, so it is written first.
void rm_0f(Puf& p, uint32_t prefix, uint32_t w, uint32_t opcode, uint32_t reg, const Mem& m) {
    Insn e{{}, 0, 0, 0};
    if (prefix != 0) ib(e, prefix);
    e_rex_mem(e, w, reg, m, false);
    ib(e, 0x0F);
    ib(e, opcode);
    e_modrm_mem(e, reg, m);
    put(p, e);
}

void x_movzx_r_m16(Puf& p, uint32_t reg, const Mem& m) { rm_0f(p, 0, 0, 0xB7, reg, m); }
// The 1 here and in the next function is an opcode extension in the reg field, not a register.
void x_prefetchw(Puf& p, const Mem& m) { rm_0f(p, 0, 0, 0x0D, 1, m); }
void x_prefetcht0(Puf& p, const Mem& m) { rm_0f(p, 0, 0, 0x18, 1, m); }
void x_movsx_r_m8(Puf& p, uint32_t reg, const Mem& m) { rm_0f(p, 0, 1, 0xBE, reg, m); }
void x_movsx_r_m16(Puf& p, uint32_t reg, const Mem& m) { rm_0f(p, 0, 1, 0xBF, reg, m); }
void x_movsxd_r_m(Puf& p, uint32_t reg, const Mem& m) { rm(p, 0x63, W64, reg, m); }

// At W32 the upper half of dst is cleared even when the condition is false, so dst does not keep a
// 64-bit value across it.
void x_cmov_rr(Puf& p, uint32_t cc, uint32_t width, uint32_t dst, uint32_t src) {
    Insn e{{}, 0, 0, 0};
    e_66(e, width);
    e_rex(e, breite_w(width), bit3(dst), 0, bit3(src), false);
    ib(e, 0x0F);
    ib(e, 0x40 + (cc & 15));
    e_modrm_reg(e, dst, src);
    put(p, e);
}

// Writes just the low byte of the register. The rest must be cleared before the flags are set, or
// the result widened afterwards with x_movzx_r8.
void x_setcc_r(Puf& p, uint32_t cc, uint32_t reg) {
    Insn e{{}, 0, 0, 0};
    e_rex(e, 0, 0, 0, bit3(reg), acht(reg));
    ib(e, 0x0F);
    ib(e, 0x90 + (cc & 15));
    e_modrm_reg(e, 0, reg);
    put(p, e);
}

// ---------------------------------------------------------------------------------------------
// Stack, calls and jumps

namespace {
// Push and pop work on 64 bits by default, so no REX.W is needed; 0x41 supplies just the fourth
// register bit.
void short_reg(Puf& p, uint32_t base, uint32_t reg) {
    Insn e{{}, 0, 0, 0};
    if (bit3(reg)) ib(e, 0x41);
    ib(e, base + (reg & 7));
    put(p, e);
}
// modrm carries mode 3 and the extension: 0xD0 is /2 (call), 0xE0 is /4 (jmp).
void ff_reg(Puf& p, uint32_t modrm, uint32_t reg) {
    Insn e{{}, 0, 0, 0};
    if (bit3(reg)) ib(e, 0x41);
    ib(e, 0xFF);
    ib(e, modrm | (reg & 7));
    put(p, e);
}
// rel counts from the end of the instruction, and the caller must allow for its length: 2 bytes
// with rel8, 5 for a rel32 call or jmp, 6 for a rel32 jcc. So x_jmp_rel8 with -2 jumps to itself.
// With rel8 only the low byte is kept, so rel must lie in -128 to 127. A negative op1 means there
// is no second opcode byte.
void rel_insn(Puf& p, uint32_t op0, int op1, int32_t rel, bool rel8) {
    Insn e{{}, 0, 0, 0};
    ib(e, op0);
    if (op1 >= 0) ib(e, uint32_t(op1));
    if (rel8) ib(e, u32_von_i32(rel));
    else id(e, u32_von_i32(rel));
    put(p, e);
}
}  // namespace

void x_push_r(Puf& p, uint32_t reg) { short_reg(p, 0x50, reg); }
void x_pop_r(Puf& p, uint32_t reg) { short_reg(p, 0x58, reg); }
void x_call_r(Puf& p, uint32_t reg) { ff_reg(p, 0xD0, reg); }
void x_jmp_r(Puf& p, uint32_t reg) { ff_reg(p, 0xE0, reg); }
void x_call_rel32(Puf& p, int32_t rel) { rel_insn(p, 0xE8, -1, rel, false); }
void x_jmp_rel32(Puf& p, int32_t rel) { rel_insn(p, 0xE9, -1, rel, false); }
void x_jmp_rel8(Puf& p, int32_t rel) { rel_insn(p, 0xEB, -1, rel, true); }
// The condition is the low four bits of the opcode in both jcc forms: cc 4 (equal) gives 0F 84
// here and 74 in the short form.
void x_jcc_rel32(Puf& p, uint32_t cc, int32_t rel) { rel_insn(p, 0x0F, int(0x80 + (cc & 15)), rel, false); }
void x_jcc_rel8(Puf& p, uint32_t cc, int32_t rel) { rel_insn(p, 0x70 + (cc & 15), -1, rel, true); }
void x_ret(Puf& p) { puf_b(p, 0xC3); }
void x_nop(Puf& p) { puf_b(p, 0x90); }

// ---------------------------------------------------------------------------------------------
// SSE

void sse_rr(Puf& p, uint32_t prefix, uint32_t w, uint32_t opcode, uint32_t reg, uint32_t rm) {
    Insn e{{}, 0, 0, 0};
    if (prefix != 0) ib(e, prefix);
    e_rex(e, w, bit3(reg), 0, bit3(rm), false);
    ib(e, 0x0F);
    ib(e, opcode);
    e_modrm_reg(e, reg, rm);
    put(p, e);
}

void x_movq_x_r(Puf& p, uint32_t xmm, uint32_t gpr) { sse_rr(p, 0x66, 1, 0x6E, xmm, gpr); }
// The XMM register stays in the reg field although it is the source here; opcode 7E reverses the
// direction, not the fields.
void x_movq_r_x(Puf& p, uint32_t gpr, uint32_t xmm) { sse_rr(p, 0x66, 1, 0x7E, xmm, gpr); }
void x_cvtsi2sd(Puf& p, uint32_t xmm, uint32_t gpr) { sse_rr(p, 0xF2, 1, 0x2A, xmm, gpr); }
void x_cvtsi2sd_frei(Puf& p, uint32_t xmm, uint32_t gpr) {
    // CVTSI2SD writes only the low half of xmm and so depends on its old contents. Zeroing the
    // register first removes that dependency; the integer source is in another register file and
    // is not affected.
    x_xorps_rr(p, xmm, xmm);
    x_cvtsi2sd(p, xmm, gpr);
}
void x_movaps_rr(Puf& p, uint32_t dst, uint32_t src) { sse_rr(p, 0, 0, 0x28, dst, src); }
void x_xorps_rr(Puf& p, uint32_t dst, uint32_t src) { sse_rr(p, 0, 0, 0x57, dst, src); }
// Rounds toward zero. NaN and values outside the 64-bit range give 0x8000000000000000, so a caller
// that can meet them has to check for that result.
void x_cvttsd2si(Puf& p, uint32_t gpr, uint32_t xmm) { sse_rr(p, 0xF2, 1, 0x2C, gpr, xmm); }
void x_arith_sd(Puf& p, uint32_t op, uint32_t dst, uint32_t src) { sse_rr(p, 0xF2, 0, op, dst, src); }
// A NaN operand sets the zero, parity and carry flags together, so equality alone is not proof;
// the parity flag tells the unordered case apart.
void x_ucomisd(Puf& p, uint32_t a, uint32_t b) { sse_rr(p, 0x66, 0, 0x2E, a, b); }
void x_movsd_x_m(Puf& p, uint32_t xmm, const Mem& m) { rm_0f(p, 0xF2, 0, 0x10, xmm, m); }
void x_movsd_m_x(Puf& p, const Mem& m, uint32_t xmm) { rm_0f(p, 0xF2, 0, 0x11, xmm, m); }
void x_movss_x_m(Puf& p, uint32_t xmm, const Mem& m) { rm_0f(p, 0xF3, 0, 0x10, xmm, m); }
void x_movss_m_x(Puf& p, const Mem& m, uint32_t xmm) { rm_0f(p, 0xF3, 0, 0x11, xmm, m); }
void x_cvtss2sd(Puf& p, uint32_t dst, uint32_t src) { sse_rr(p, 0xF3, 0, 0x5A, dst, src); }
void x_cvtsd2ss(Puf& p, uint32_t dst, uint32_t src) { sse_rr(p, 0xF2, 0, 0x5A, dst, src); }
// The unaligned move, so the address need not be a multiple of 16.
void x_movups_x_m(Puf& p, uint32_t xmm, const Mem& m) { rm_0f(p, 0, 0, 0x10, xmm, m); }
void x_movups_m_x(Puf& p, const Mem& m, uint32_t xmm) { rm_0f(p, 0, 0, 0x11, xmm, m); }
void x_punpcklqdq(Puf& p, uint32_t dst, uint32_t src) { sse_rr(p, 0x66, 0, 0x6C, dst, src); }
// order holds two bits for each 32-bit lane of dst, lowest lane first, naming the source lane.
// 0x44 selects lanes 0, 1, 0, 1 and so copies the low 64 bits into both halves.
void x_pshufd(Puf& p, uint32_t dst, uint32_t src, uint8_t order) {
    sse_rr(p, 0x66, 0, 0x70, dst, src);
    puf_bytes(p, &order, 1);
}

}  // namespace x86

// The JIT's inline fast paths: small-integer and double arithmetic, comparisons, type tests,
// strict equality, property and name caches, environment slots and constants. Each one proves
// its case by content at run time and jumps to the instruction's slow-path stub (a guard)
// otherwise; nothing visible happens before the last guard.
//
// The records read here (objects, property maps, strings, vectors, environments) are reached by
// displacements fixed when the code is generated; the executor's layout self-test vouches for
// the fields the probes depend on.
#include <cstddef>
#include <utility>

#include "foundation/gc.h"
#include "js/interp/interp.h"
#include "js/bytecode/interp_bc.h"
#include "js/jit/jit_intern.h"
#include "js/objects/typed.h"
#include "js/value/val.h"

namespace jit {

using namespace x86;

namespace {

constexpr int32_t O_TAG = 0;
constexpr int32_t O_PROTO = int32_t(offsetof(val::JsObj, proto));
constexpr int32_t O_PROPS = int32_t(offsetof(val::JsObj, props));
constexpr int32_t O_ELEMS = int32_t(offsetof(val::JsObj, elems));
constexpr int32_t O_CLS = int32_t(offsetof(val::JsObj, cls));
constexpr int32_t O_FLAGS = int32_t(offsetof(val::JsObj, flags));
constexpr int32_t O_LENGTH = int32_t(offsetof(val::JsObj, length));
constexpr int32_t O_VER = int32_t(offsetof(val::JsObj, ver));  // a 32-bit word
constexpr int32_t O_OWN = int32_t(offsetof(val::JsObj, own_seen));  // a 32-bit word
static_assert(sizeof(val::JsObj::ver) == 4 && sizeof(val::JsObj::own_seen) == 4, "32-bit words");
constexpr int32_t O_NATIVE = int32_t(offsetof(val::JsObjFull, native_id));
constexpr int32_t O_NODE = int32_t(offsetof(val::JsObjFull, node));
constexpr int32_t O_SLOT_C = int32_t(offsetof(val::JsObjFull, slot_c));
constexpr int32_t O_SLOT_A = int32_t(offsetof(val::JsObjFull, slot_a));
constexpr int32_t R_PROTOS = int32_t(offsetof(val::Realm, protos));
constexpr int32_t R_GAP = int32_t(offsetof(val::Realm, gap));
constexpr int32_t R_INDEX_FREE = int32_t(offsetof(val::Realm, index_free));
// The global environment, read from the realm: every frame holds the realm's own, and a frame
// built by generated code leaves its word for the helpers to make (interp::jit_rahmen_fertig).
inline x86::Mem globale_umgebung() { return x86::mem_disp(R13, int32_t(offsetof(val::Realm, global_env))); }
// The BcState, read from the context: every frame of a run holds the context's own (the one the
// code was made for), which a frame built by generated code leaves for the helpers to make.
inline x86::Mem bc_zustand() { return x86::mem_disp(RBP, int32_t(offsetof(interp::InterpCtx, bc))); }
constexpr int32_t M_COUNT = int32_t(offsetof(val::PropTable, count));
constexpr int32_t M_CAP = int32_t(offsetof(val::PropTable, cap));  // a 32-bit word
constexpr int32_t M_SEEN = int32_t(offsetof(val::PropTable, keys_seen));  // a 32-bit word
constexpr int32_t M_SLOTS = 0;  // slot i at M_SLOTS + 32 * i, its Prop 8 on (slot 0 is the header)
static_assert(val::PROP_SLOT_WORDS == 4, "the probes scale slot numbers by 32");
constexpr int32_t P_VALUE = int32_t(offsetof(val::Prop, value));
constexpr int32_t P_ATTRS = int32_t(offsetof(val::Prop, attrs));
constexpr int32_t S_LEN = int32_t(offsetof(val::JsStr, len));
constexpr int32_t S_HASH = int32_t(offsetof(val::JsStr, hash));  // 0 until made
constexpr int32_t S_UNITS = int32_t(offsetof(val::JsStr, units));
constexpr int32_t N_BITS = int32_t(offsetof(val::JsNum, num));
constexpr int32_t V_DATA = int32_t(offsetof(gc::GcVec, data));
constexpr int32_t V_LEN = int32_t(offsetof(gc::GcVec, len));
constexpr int32_t V_HEAD = int32_t(offsetof(gc::GcVec, head));
constexpr int32_t V_CAP = int32_t(offsetof(gc::GcVec, cap));
constexpr int32_t E_KEY0 = int32_t(offsetof(val::Env, key0));
constexpr int32_t E_FLAGS0 = int32_t(offsetof(val::Env, flags0));
constexpr int32_t E_VAL0 = int32_t(offsetof(val::Env, val0));
constexpr int32_t E_INLINE_N = int32_t(offsetof(val::Env, inline_n));
constexpr int32_t E_MORE = int32_t(offsetof(val::Env, more));
constexpr int32_t E_MORE_N = int32_t(offsetof(val::Env, more_n));
// Words of a slot from 4 in the environment's slots record.
constexpr uint32_t ME_KEY = uint32_t(val::ENV_MORE_KEY);
constexpr uint32_t ME_FLAGS = uint32_t(val::ENV_MORE_FLAGS);
constexpr uint32_t ME_VAL = uint32_t(val::ENV_MORE_VAL);
static_assert(val::ENV_MORE_WORDS == 3, "the slot index is scaled by three");
constexpr int32_t E_PARENT_W = int32_t(offsetof(val::Env, parent));
constexpr int32_t E_OBJECT = int32_t(offsetof(val::Env, object));
constexpr int32_t E_KIND = int32_t(offsetof(val::Env, kind));
constexpr int32_t E_KEY_BITS = int32_t(offsetof(val::Env, key_bits));
constexpr int32_t E_NAME_MAP = int32_t(offsetof(val::Env, name_map));
constexpr int32_t E_WATCHED = int32_t(offsetof(val::Env, watched));
static_assert(sizeof(val::Env::watched) == 4, "the watched word is 32-bit");
constexpr int32_t R_WATCHED_DECLS = int32_t(offsetof(val::Realm, watched_decls));
constexpr int32_t SM_ENV = int32_t(offsetof(bc::BcSkipMemo, env));
constexpr int32_t SM_SLOT = int32_t(offsetof(bc::BcSkipMemo, slot));
constexpr int32_t SM_COUNT = int32_t(offsetof(bc::BcSkipMemo, count));
static_assert(sizeof(bc::BcSkipMemo) == 16 && sizeof(bc::BcSkipMemo::slot) == 4 && sizeof(bc::BcSkipMemo::count) == 4,
              "a skip memo entry is 16 bytes, its slot and count 32-bit");
static_assert(bc::SKIP_MEMO_SIZE % bc::SKIP_MEMO_SITE == 0 && bc::SKIP_MEMO_SITE == 4,
              "a site's four memo entries lie side by side");
static_assert(offsetof(val::Env, key1) == offsetof(val::Env, key0) + 8, "inline keys are consecutive");
static_assert(offsetof(val::Env, flags1) == offsetof(val::Env, flags0) + 8, "inline flags are consecutive");
static_assert(offsetof(val::Env, val1) == offsetof(val::Env, val0) + 8, "inline values are consecutive");
static_assert(sizeof(gc::GcVec::len) == 4 && sizeof(gc::GcVec::head) == 4, "vector words are 32-bit");

constexpr uint64_t FLAG_KEIN_IC = 0x100000;  // val::OBJ_NO_IC: the map does not show every property

inline Mem m(uint32_t basis, int32_t disp) { return mem_disp(basis, disp); }
inline Mem mi(uint32_t basis, uint32_t index, int32_t disp) { return mem_index(basis, index, 8, disp); }

void mov_rm(JitUnit& u, uint32_t r, const Mem& x) { x86::rm(u.code, 0x8B, W64, r, x); }
void mov_mr(JitUnit& u, const Mem& x, uint32_t r) { x86::rm(u.code, 0x89, W64, r, x); }
void mov32_rm(JitUnit& u, uint32_t r, const Mem& x) { x86::rm(u.code, 0x8B, W32, r, x); }
void mov_rr(JitUnit& u, uint32_t dst, uint32_t src) { x86::rr(u.code, 0x89, W64, src, dst); }
void test_rr(JitUnit& u, uint32_t r) { x86::x_test_rr(u.code, W64, r, r); }
void cmp_rr(JitUnit& u, uint32_t a, uint32_t b) { x86::rr(u.code, 0x39, W64, b, a); }  // CMP a, b
void cmp_mr(JitUnit& u, const Mem& x, uint32_t r) { x86::rm(u.code, 0x39, W64, r, x); }  // CMP [x], r

}  // namespace

x86::Mem fest_mem(JitUnit& u, uint64_t adresse, uint32_t t) {
    if (fest_direkt(u, adresse)) return fest_direkt_mem(u, adresse);
    x86::x_mov_r_imm(u.code, W64, t, int64_t(adresse));
    return mem_disp(t, 0);
}

namespace {

// Words of a record at a fixed address, bytes long: operands without a register when the code
// reaches them all, else through register t, loaded here with the address.
struct FestBasis {
    uint64_t adresse;
    uint32_t t;
    bool direkt;
};
FestBasis fest_basis(JitUnit& u, uint64_t adresse, uint64_t bytes, uint32_t t) {
    const bool direkt = fest_direkt(u, adresse) && fest_direkt(u, adresse + bytes);
    if (!direkt) x86::x_mov_r_imm(u.code, W64, t, int64_t(adresse));
    return FestBasis{adresse, t, direkt};
}
x86::Mem fest_wort(const JitUnit& u, const FestBasis& b, int32_t off) {
    return b.direkt ? fest_direkt_mem(u, b.adresse + uint64_t(off)) : x86::mem_disp(b.t, off);
}

// The inline-cache words of slot n (from 1): displacement of word w.
inline int32_t ic_off(uint32_t slot, uint32_t w) { return int32_t((slot - 1) * 32 + w * 4); }
// The frame of the unit's shared routines (name_routine, proto_routine, merk_routine) below the
// return address: what the site handed over, and what follows from it. By routine (name,
// property, memo): G_KEY the key (all); G_SLOT the cache slot from 1 and G_IC its offset in the
// cache words (name, property); G_POS the site's position and G_AUS its destination's address
// (name); G_MIX the key's home-slot mix, G_BIT its property key bit and G_EIGEN its own key bit
// (property, memo, add); G_MERK the site's memo entry and G_INSN its position (memo, and the
// property walk into a memo, which keeps the receiver in G_EMPF); G_WEGE the first of the site's
// further add slots (add, with G_AUS its value's address).
constexpr int32_t G_KEY = 0;
constexpr int32_t G_SLOT = 8;
constexpr int32_t G_POS = 16;
constexpr int32_t G_MIX = 16;
constexpr int32_t G_AUS = 24;
constexpr int32_t G_MERK = 24;
constexpr int32_t G_IC = 32;
constexpr int32_t G_INSN = 32;
constexpr int32_t G_BIT = 40;
constexpr int32_t G_EIGEN = 44;  // the key's bit in an object's own_seen, beside G_BIT
constexpr int32_t G_EMPF = 48;
constexpr int32_t G_WEGE = 48;
constexpr int32_t G_RAHMEN = 56;  // with the return address, keeps the stack aligned for calls
static_assert((G_RAHMEN + 8) % 16 == 0, "the routine calls helpers");

// RDX = the BcState's inline-cache word array; in the shared routine, the site's slot in it (the
// routine's code is made for slot 1).
void ic_basis(JitUnit& u) {
    // A unit's own code runs with the context's BcState its own (its sites are that state's
    // slots): the word is read in place where the code reaches it.
    const uint64_t wort = u.bc == nullptr || u.geteilt ? 0 : reinterpret_cast<uint64_t>(u.bc) + ko(K_BC_IC);
    if (wort != 0 && fest_direkt(u, wort)) {
        mov_rm(u, RDX, fest_direkt_mem(u, wort));
        return;
    }
    mov_rm(u, RDX, bc_zustand());
    mov_rm(u, RDX, feld(RDX, K_BC_IC));
    if (u.geteilt) x86::x_add_r_m(u.code, W64, RDX, m(RSP, G_IC));
}

// Register r = the name key: an immediate, or in the shared routine its frame word.
void schluessel_laden(JitUnit& u, uint32_t r, uint32_t key) {
    if (u.geteilt) mov_rm(u, r, m(RSP, G_KEY));
    else x86::x_mov_r_imm(u.code, W64, r, int64_t(key));
}

// t = the type tag of v (3 for a small integer, 0 for the zero word).
void art_von(JitUnit& u, uint32_t v, uint32_t t) {
    x86::x_mov_r_imm(u.code, W32, t, 3);
    x86::x_test_r_imm(u.code, W8, v, 1);
    uint64_t e1 = jcc_feld(u, CC_NE);
    x86::x_mov_r_imm(u.code, W32, t, 0);
    test_rr(u, v);
    uint64_t e2 = jcc_feld(u, CC_E);
    mov_rm(u, t, m(v, O_TAG));
    flicken_hier(u, e1);
    flicken_hier(u, e2);
}

// Guards when v is a number record, a string or a BigInt: values equal by content only.
void wortvergleichbar(JitUnit& u, uint32_t v, uint32_t t) {
    x86::x_test_r_imm(u.code, W8, v, 1);
    uint64_t e = jcc_feld(u, CC_NE);
    for (uint64_t tag : {val::TAG_NUMBER, val::TAG_STRING, val::TAG_BIGINT}) {
        x86::alu_r_imm(u.code, ALU_CMP, W64, t, int64_t(tag));
        wache(u, CC_E);
    }
    flicken_hier(u, e);
}

// The range test of a small integer in r, s spent: r times 2^skala overflows 64 bits exactly
// when r leaves the range, an integer n with skala ZAHL_SKALA (-2^52 .. 2^52 - 1), a word 2n + 1
// with WORT_SKALA. The answered jump is taken out of range.
constexpr uint32_t ZAHL_SKALA = 11;
constexpr uint32_t WORT_SKALA = 10;
static_assert(val::SMI_MAX == (int64_t(1) << (63 - ZAHL_SKALA)) - 1 && val::SMI_MIN == -(int64_t(1) << (63 - ZAHL_SKALA)),
              "the scales match the small-integer range");
uint64_t ausser_bereich(JitUnit& u, uint32_t r, uint32_t skala, uint32_t s = RCX) {
    x86::rr(u.code, 0x69, W64, s, r);  // IMUL s, r, imm32
    x86::puf_d(u.code, uint32_t(1) << skala);
    return jcc_feld(u, CC_O);
}

// RAX = register x, RCX = register y; y first when RAX holds it.
void zwei_laden(JitUnit& u, uint32_t x, uint32_t y) {
    if (rax_hat(u, y) && !rax_hat(u, x)) {
        lade(u, RCX, y);
        lade(u, RAX, x);
        return;
    }
    lade(u, RAX, x);
    lade(u, RCX, y);
}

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

// Tags RAX into register d; the answered jump is taken when RAX leaves the small-integer range.
uint64_t smi_zurueck_oder(JitUnit& u, uint32_t d) {
    uint64_t raus = ausser_bereich(u, RAX, ZAHL_SKALA);
    x86::x_lea(u.code, W64, RAX, x86::mem_index(RAX, RAX, 1, 1));  // the tag: 2n + 1
    speichere(u, d, RAX);
    return raus;
}

// The number record r points at as a double in x (its tag read through t, its bits through b); a null
// word or any other record is a guard.
void satz_nach_xmm(JitUnit& u, uint32_t r, uint32_t t, uint32_t b, uint32_t x) {
    (void)t;
    (void)b;
    test_rr(u, r);
    wache(u, CC_E);
    x86::alu_m_imm(u.code, ALU_CMP, W64, m(r, O_TAG), int64_t(val::TAG_NUMBER));
    wache(u, CC_NE);
    x86::x_movsd_x_m(u.code, x, m(r, N_BITS));
}

// The register that carries a loop's double across its turns.
constexpr uint32_t XMM_TRAEGER = 15;

// The number record r points at into x: XMM15 when the record holds its bits (the carried double
// of the turn before), else the record's bits. RDX is spent.
void traeger_satz(JitUnit& u, uint32_t r, uint32_t x) {
    Puf& p = u.code;
    x86::x_movq_r_x(p, RDX, XMM_TRAEGER);
    x86::rm(p, 0x3B, W64, RDX, m(r, N_BITS));  // CMP RDX, [r + 8]
    const uint64_t gleich = jcc_feld(u, CC_E);
    x86::x_movsd_x_m(p, x, m(r, N_BITS));
    const uint64_t ende = jmp_feld(u);
    flicken_hier(u, gleich);
    x86::sse_rr(p, 0x66, 0, 0x28, x, XMM_TRAEGER);  // MOVAPD x, XMM15
    flicken_hier(u, ende);
}

// A distant producer's double stays in XMM14 too. The consumer takes it from there while its bits
// are still the frame word's (a call on a path between them may have spent the register): the
// load from the frame word then only settles the branch and stays off the double's chain.
constexpr uint32_t XMM_FERN = 14;

// The double waiting in the frame word into x; RDX is spent.
void fern_nach_xmm(JitUnit& u, uint32_t x) {
    Puf& p = u.code;
    x86::x_movq_r_x(p, RDX, XMM_FERN);
    x86::rm(p, 0x3B, W64, RDX, m(RSP, FERN_PLATZ));  // CMP RDX, [RSP + FERN_PLATZ]
    const uint64_t anders = jcc_feld(u, CC_NE);
    x86::x_movaps_rr(p, x, XMM_FERN);
    const uint64_t ende = jmp_feld(u);
    flicken_hier(u, anders);
    x86::x_movsd_x_m(p, x, m(RSP, FERN_PLATZ));
    flicken_hier(u, ende);
}

// The producer of a carried double: its copy in XMM15.
void traeger_merken(JitUnit& u) {
    if (u.traeger_setzen) x86::sse_rr(u.code, 0x66, 0, 0x28, XMM_TRAEGER, 0);  // MOVAPD XMM15, XMM0
}

// The number in r as a double in x; anything but a small integer or a number record is a guard.
// With TZCNT a reference (neither a small integer nor the zero word) is told in one test and
// takes the record's path at once; RDX is spent then, unless `rdx_frei` is false. `getragen`:
// the record's bits through traeger_satz (RDX is spent).
void zahl_nach_xmm(JitUnit& u, uint32_t r, uint32_t x, bool rdx_frei = true, bool getragen = false) {
    if (bmi1() && rdx_frei && r != RDX) {
        // TZCNT RDX, r: CF for the zero word, ZF for a set low bit, both clear for a reference.
        x86::x_tzcnt_rr(u.code, W64, RDX, r);
        const uint64_t rec = jcc_feld(u, CC_A);
        wache(u, CC_B);
        x86::shift_r_imm(u.code, EXT_SAR, W64, r, 1);
        x86::x_cvtsi2sd_frei(u.code, x, r);
        const uint64_t ende = jmp_feld(u);
        flicken_hier(u, rec);
        x86::alu_m_imm(u.code, ALU_CMP, W64, m(r, O_TAG), int64_t(val::TAG_NUMBER));
        wache(u, CC_NE);
        if (getragen) traeger_satz(u, r, x);
        else x86::x_movsd_x_m(u.code, x, m(r, N_BITS));
        flicken_hier(u, ende);
        return;
    }
    x86::x_test_r_imm(u.code, W8, r, 1);
    uint64_t rec = jcc_feld(u, CC_E);
    x86::shift_r_imm(u.code, EXT_SAR, W64, r, 1);
    x86::x_cvtsi2sd_frei(u.code, x, r);
    uint64_t ende = jmp_feld(u);
    flicken_hier(u, rec);
    satz_nach_xmm(u, r, RDX, r, x);
    flicken_hier(u, ende);
}

// zahl_nach_xmm for r holding bytecode register v: what is known of v's tag leaves out its tests.
// A reader of the carried register takes a record's bits through traeger_satz (with TZCNT only,
// whose path leaves RDX free for the comparison).
void wert_nach_xmm(JitUnit& u, uint32_t r, uint32_t v, uint32_t x) {
    const bool getragen = u.traeger_lesen && u.traeger == v + 1 && r != RDX;
    if (zahl_bekannt(u, v)) {
        if (getragen) traeger_satz(u, r, x);
        else x86::x_movsd_x_m(u.code, x, m(r, N_BITS));
    } else if (smi_bekannt(u, v)) {
        x86::shift_r_imm(u.code, EXT_SAR, W64, r, 1);
        x86::x_cvtsi2sd_frei(u.code, x, r);
    } else {
        zahl_nach_xmm(u, r, x, true, getragen && bmi1());
    }
}

// Whether one operand is known a number record: no small-integer path can be taken.
bool nur_doppelt(const JitUnit& u, uint32_t b, uint32_t c) { return zahl_bekannt(u, b) || zahl_bekannt(u, c); }

// A call of the unit's shared number routine `art` (ZAHL_*), its field noted for the routine's
// address.
void zahl_ruf(JitUnit& u, uint32_t art) {
    const uint8_t ruf[5] = {0xE8, 0, 0, 0, 0};
    x86::puf_bytes(u.code, ruf, 5);
    liste_an(u, u.zahl_rufe, uint32_t(pos(u) - 4));
    liste_an(u, u.zahl_rufe, art);
}

// XMM0 into register d: a small integer when integral, in range and not -0, else a new record
// (the shared boxing routine). A record that cannot be had is a guard, or with `status` the
// failure exit (where the slow path could not run the instruction again).
void zahl_zurueck(JitUnit& u, uint32_t d, bool status = false) {
    // A double with a fraction (the common case in a loop over doubles) is boxed in line; an
    // integral one, and a class with no free cell, take the shared routine.
    uint64_t ganz = 0, fertig = 0;
    if (k(K_ZAHL_KLASSE) != 0 && k(K_GC_STATUS) != 0) {
        rax_vergessen(u);
        (void)ganz_test(u);  // the boxing routine truncates again
        const uint64_t bruch = jcc_feld(u, CC_P);
        ganz = jcc_feld(u, CC_E);
        flicken_hier(u, bruch);
        fertig = zahl_satz_inline(u);
        flicken_hier(u, ganz);
    }
    zahl_ruf(u, ZAHL_BOX);
    test_rr(u, RAX);
    if (status) {
        uint64_t da = jcc_feld(u, CC_NE);
        x86::x_mov_r_imm(u.code, W32, RAX, 2);
        zum_status_jmp(u);
        flicken_hier(u, da);
    } else {
        wache(u, CC_E);
    }
    if (fertig != 0) flicken_hier(u, fertig);
    speichere(u, d, RAX);
}

// The operand register (256: none) of the instruction being translated that the bytecode marks
// as holding a number record made for it alone, l and r its left and right operand registers,
// `ohne` (256: none) a register that holds no record here (its value waits in XMM0).
// The mark names the instruction's own operand registers, so a generator may hand them either way
// round.
uint32_t frisch_von(const JitUnit& u, uint32_t sse_op, uint32_t l, uint32_t r, uint32_t ohne) {
    if (sse_op == SD_DIV) return 256;
    const uint32_t w = u.bc_worte[u.akt], imm = u.bc_worte[u.akt + 1];
    const uint32_t fb = (imm & bc::ARITH_FRESH_B) != 0 ? bc::bc_b(w) : 256;
    const uint32_t fc = (imm & bc::ARITH_FRESH_C) != 0 ? bc::bc_c(w) : 256;
    for (uint32_t f : {fb, fc})
        if (f < 256 && f != ohne && (f == l || f == r)) return f;
    return 256;
}

// XMM0 into register d as zahl_zurueck does, a result that needs a record written into the one
// register f holds when that is a record made for this instruction alone (the bytecode's mark);
// a small integer or the zero word of a waiting value in f takes a new one.
void zahl_zurueck_in(JitUnit& u, uint32_t d, uint32_t f, bool status) {
    Puf& p = u.code;
    lade(u, RDX, f);
    x86::x_test_r_imm(p, W8, RDX, 1);
    const uint64_t klein = jcc_feld(u, CC_NE);
    test_rr(u, RDX);
    const uint64_t leer = jcc_feld(u, CC_E);
    // An integral result is the boxing routine's: a small integer, or -0 and big ones.
    (void)ganz_test(u);
    const uint64_t rein1 = jcc_feld(u, CC_NE);
    const uint64_t rein2 = jcc_feld(u, CC_P);
    const uint64_t ganz = jmp_feld(u);
    flicken_hier(u, rein1);
    flicken_hier(u, rein2);
    x86::x_movsd_m_x(p, m(RDX, N_BITS), 0);
    speichere(u, d, RDX);
    const uint64_t fertig = jmp_feld(u);
    for (uint64_t f2 : {klein, leer, ganz}) flicken_hier(u, f2);
    zahl_zurueck(u, d, status);
    flicken_hier(u, fertig);
}

// A double result in XMM0: to the next instruction's XMM0 entry or to the frame's double word
// when the plan says so, else into register d.
void zahl_abgeben(JitUnit& u, uint32_t d, bool status) {
    if (u.xmm_weiter) {
        if (u.xmm_auch) zahl_zurueck(u, d, status);
        liste_an(u, u.xmm_spruenge, uint32_t(jmp_feld(u)));
    } else if (u.xmm_fern) {
        // The bits wait in the frame; the zero word (no value) tells the consumer to take them.
        x86::x_movsd_m_x(u.code, m(RSP, FERN_PLATZ), 0);
        x86::x_movaps_rr(u.code, XMM_FERN, 0);
        x86::x_mov_m_imm(u.code, W64, reg_mem(d), 0);
    } else {
        zahl_zurueck(u, d, status);
    }
}

// At the head of a consumer's double path (which a zero word always reaches, as it is no small
// integer): a distant producer's zero word takes the double from the frame word to the
// consumer's XMM0 entry.
void fern_abholen(JitUnit& u) {
    if (u.fern_ein == 0) return;
    x86::alu_m_imm(u.code, ALU_CMP, W64, reg_mem(u.fern_ein - 1), 0);
    const uint64_t da = jcc_feld(u, CC_NE);
    fern_nach_xmm(u, 0);
    liste_an(u, u.xmm_spruenge, uint32_t(jmp_feld(u)));
    flicken_hier(u, da);
    u.fern_ein = 0;
}

// `geladen`: RAX and RCX hold registers l and r already (the distant producer's test touches
// neither).
void zahl_rechnen(JitUnit& u, uint32_t sse_op, uint32_t d, uint32_t l, uint32_t r, bool geladen = false) {
    fern_abholen(u);
    if (!geladen) {
        lade(u, RAX, l);
        lade(u, RCX, r);
    }
    const uint32_t frisch = frisch_von(u, sse_op, l, r, 256);
    if (!u.xmm_weiter && !u.xmm_fern && frisch < 256) {
        wert_nach_xmm(u, RAX, l, 0);
        wert_nach_xmm(u, RCX, r, 1);
        x86::x_arith_sd(u.code, sse_op, 0, 1);
        traeger_merken(u);
        zahl_zurueck_in(u, d, frisch, false);
        return;
    }
    if (!u.xmm_weiter && !u.xmm_fern && !nur_doppelt(u, l, r)) {
        // A sum whose left side is a string (text building) goes to the guard at once, where the
        // routine's refusal would take it: the string join is the instruction's second chance.
        if (sse_op == SD_ADD) {
            x86::x_test_r_imm(u.code, W8, RAX, 1);
            const uint64_t klein = jcc_feld(u, CC_NE);
            test_rr(u, RAX);
            const uint64_t null = jcc_feld(u, CC_E);
            x86::alu_m_imm(u.code, ALU_CMP, W64, m(RAX, O_TAG), int64_t(val::TAG_STRING));
            wache(u, CC_E);
            flicken_hier(u, klein);
            flicken_hier(u, null);
        }
        // Converting, computing and boxing all happen in the shared routine; 0 is its refusal.
        zahl_ruf(u, sse_op == SD_ADD ? ZAHL_ADD : sse_op == SD_SUB ? ZAHL_SUB : sse_op == SD_MUL ? ZAHL_MUL : ZAHL_DIV);
        test_rr(u, RAX);
        wache(u, CC_E);
        speichere(u, d, RAX);
        return;
    }
    wert_nach_xmm(u, RAX, l, 0);
    wert_nach_xmm(u, RCX, r, 1);
    x86::x_arith_sd(u.code, sse_op, 0, 1);
    traeger_merken(u);
    zahl_abgeben(u, d, false);
}

// Word w of inline-cache slot n (from 1) as the executor has filled it when the code is made: a
// hint for the shape of the code only, since the code proves what it reads by content.
uint32_t ic_jetzt(const JitUnit& u, uint32_t slot, uint32_t w) {
    if (u.bc == nullptr || slot == 0) return 0;
    return bc::ic_read(*u.bc, slot - 1, w);
}

// Table slots a fixed displacement reaches (32 bytes each).
constexpr uint32_t PLATZ_FEST_MAX = uint32_t(1) << 20;

// cmp qword [x], key: the immediate form for a key that sign-extends to itself, else through t.
void schluessel_cmp(JitUnit& u, const Mem& x, uint32_t key, uint32_t t) {
    if (key <= 0x7FFFFFFF) {
        x86::alu_m_imm(u.code, ALU_CMP, W64, x, int64_t(key));
    } else {
        x86::x_mov_r_imm(u.code, W64, t, int64_t(key));
        cmp_mr(u, x, t);
    }
}

// RAX an object, else a jump through `nein` for each way it is not: a small integer, null, a record
// of another tag.
template <class Nein> void rax_objekt(JitUnit& u, Nein nein) {
    x86::x_test_r_imm(u.code, W8, RAX, 1);
    nein(CC_NE);
    test_rr(u, RAX);
    nein(CC_E);
    x86::alu_m_imm(u.code, ALU_CMP, W64, m(RAX, O_TAG), int64_t(val::TAG_OBJECT));
    nein(CC_NE);
}

// TEST of RAX's class word: ZF set for an ordinary object or a function (the class byte has no bit
// but the function's) whose flags lack FLAG_KEIN_IC. RDX is spent.
void klasse_eigen_testen(JitUnit& u) {
    static_assert(val::CLS_ORDINARY == 0 && (val::CLS_FUNCTION & (val::CLS_FUNCTION - 1)) == 0, "one class bit");
    static_assert(O_FLAGS == O_CLS + 4 && O_CLS % 8 == 0, "class byte and flags share a word");
    x86::x_mov_r_imm(u.code, W64, RDX, int64_t(FLAG_KEIN_IC << 32 | (~uint64_t(val::CLS_FUNCTION) & 0xFF)));
    x86::rm(u.code, 0x85, W64, RDX, m(RAX, O_CLS));  // TEST [class word], RDX
}

}  // namespace

void tafel_flicken(JitUnit& u, uint64_t target) {
    if (target == ~uint64_t(0)) flicken_hier(u, u.tafel_feld);
    else flicken(u, u.tafel_feld, target);
    u.tafel_feld = 0;
}

void klasse_pruefen(JitUnit& u, CpBuf* nein) {
    auto fehl = [&](uint32_t cc) {
        if (nein != nullptr) liste_an(u, *nein, uint32_t(jcc_feld(u, cc)));
        else wache(u, cc);
    };
    // An ordinary object or a function without FLAG_KEIN_IC: one test of the word holding both.
    klasse_eigen_testen(u);
    const uint64_t klar = jcc_feld(u, CC_E);
    // Else a RegExp, whose flags lack it too.
    x86::x_test_m_bits(u.code, m(RAX, O_FLAGS), uint32_t(FLAG_KEIN_IC));
    fehl(CC_NE);
    x86::alu_m_imm(u.code, ALU_CMP, W8, m(RAX, O_CLS), int64_t(val::CLS_REGEXP));
    fehl(CC_NE);
    flicken_hier(u, klar);
}

// RAX an object: an array whose dense storage holds references, else a jump into nein (RCX spent).
void feld_pruefen(JitUnit& u, CpBuf& nein) {
    x86::alu_m_imm(u.code, ALU_CMP, W8, m(RAX, O_CLS), int64_t(val::CLS_ARRAY));
    liste_an(u, nein, uint32_t(jcc_feld(u, CC_NE)));
    mov_rm(u, RCX, m(RAX, O_ELEMS));
    x86::alu_m_imm(u.code, ALU_CMP, W32, m(RCX, int32_t(offsetof(gc::GcVec, kind))), int64_t(gc::VEC_REFS));
    liste_an(u, nein, uint32_t(jcc_feld(u, CC_NE)));
}

// RAX an object: a typed array of the kind whose buffer has an ordinary store, else a jump into
// nein (RCX spent). A store is made with its buffer and only dropped by a detach, so the
// accesses behind test for none alone.
void ta_pruefen(JitUnit& u, uint64_t kind, CpBuf& nein) {
    x86::alu_m_imm(u.code, ALU_CMP, W8, m(RAX, O_CLS), int64_t(val::CLS_TYPED_ARRAY));
    liste_an(u, nein, uint32_t(jcc_feld(u, CC_NE)));
    x86::alu_m_imm(u.code, ALU_CMP, W64, m(RAX, O_NATIVE), int64_t(kind));
    liste_an(u, nein, uint32_t(jcc_feld(u, CC_NE)));
    mov_rm(u, RCX, m(RAX, O_SLOT_C));
    mov_rm(u, RCX, m(RCX, O_ELEMS));
    test_rr(u, RCX);
    liste_an(u, nein, uint32_t(jcc_feld(u, CC_E)));
    x86::alu_m_imm(u.code, ALU_CMP, W32, m(RCX, int32_t(offsetof(gc::GcVec, kind))), int64_t(typed::EXTERN_TAG));
    liste_an(u, nein, uint32_t(jcc_feld(u, CC_E)));
}

// Whether the instruction behind the one at `at` (a property access on object register o, with
// the destination d, 256 for a write) is a cached named access on the same register, which a
// fast path here may enter past the tests the register's object passed.
bool zugriff_folgt(const JitUnit& u, uint64_t at, uint32_t o, uint32_t d) {
    const uint64_t n = at + 2;
    if (d == o || u.bc == nullptr || n + 1 >= u.end || n + 1 >= u.bc_worte_len) return false;
    const uint64_t i = (n - u.start) / 2;
    if (i < u.xmm_art.len && u.xmm_art.ptr[i] != 0) return false;
    const uint32_t w = u.bc_worte[n], imm = u.bc_worte[n + 1], op = w & 255;
    const uint32_t o2 = op == bc::OP_GETP ? (w >> 16) & 255 : (w >> 8) & 255;
    if ((op != bc::OP_GETP && op != bc::OP_SETP) || o2 != o || ic_von(u.bc, n) == 0) return false;
    return op != bc::OP_GETP || imm != k(K_LENGTH);
}

// An object of neither the ordinary class nor a function's, RAX the object: a RegExp without
// FLAG_KEIN_IC goes back, any other class is a guard, or with w[0] 1 jumps to the block of the
// same instruction that holds KALT_MARKE in place of the field.
constexpr uint32_t KALT_KLASSE = 16;
constexpr uint32_t KALT_MARKE = 0xFFFFFFFFu;
constexpr uint32_t KALT_WERTE = 8;
static void kalt_merken(JitUnit& u, uint32_t art, const uint32_t* felder, uint64_t n,
                        const uint32_t (&werte)[KALT_WERTE]);

namespace {

// Guards unless RAX is a reference (neither a small integer nor the zero word); with BMI1 both
// take one test: TZCNT sets CF for a zero source and ZF for a zero count, that is bit 0 set.
// RDX is spent.
void rax_zeiger_wache(JitUnit& u) {
    if (!bmi1()) {
        x86::x_test_r_imm(u.code, W8, RAX, 1);
        wache(u, CC_NE);
        test_rr(u, RAX);
        wache(u, CC_E);
        return;
    }
    x86::x_tzcnt_rr(u.code, W64, RDX, RAX);
    wache(u, CC_BE);
}
// Guards unless RAX (loaded from register o) is a reference to an object, as ist_objekt does.
// RDX is spent.
void rax_ist_objekt(JitUnit& u, uint32_t o) {
    if (objekt_bekannt(u, o)) return;
    rax_zeiger_wache(u);
    x86::alu_m_imm(u.code, ALU_CMP, W64, m(RAX, O_TAG), int64_t(val::TAG_OBJECT));
    wache(u, CC_NE);
}

// RAX = the object in register o; guards unless it is an object the caches take (ordinary or a
// function, its map showing every property; with `regexp` a RegExp too, whose own keys such as
// lastIndex are plain map entries, so that re.lastIndex = 0 and re.exec take the site's probes
// as the bytecode tier's do).
// RDX is spent. With `andere` (and `regexp`) an object of another class without FLAG_KEIN_IC
// jumps to a field added there, RAX the object, in place of the guard; with `kein_objekt` too a
// reference to another record (a string) jumps to a field added there.
void objekt_kopf(JitUnit& u, uint32_t o, bool regexp = false, CpBuf* andere = nullptr, CpBuf* kein_objekt = nullptr) {
    lade(u, RAX, o);
    if (regexp && klasse_bekannt(u, o)) {
        // This of the body, its class proved where it was loaded, or a register an access before
        // proved on the straight line.
    } else if (regexp && andere != nullptr) {
        if (kein_objekt != nullptr && !objekt_bekannt(u, o)) {
            rax_zeiger_wache(u);
            x86::alu_m_imm(u.code, ALU_CMP, W64, m(RAX, O_TAG), int64_t(val::TAG_OBJECT));
            liste_an(u, *kein_objekt, uint32_t(jcc_feld(u, CC_NE)));
        } else {
            rax_ist_objekt(u, o);
        }
        // Any class but the ordinary one and a function's is tested in a cold block: its other
        // classes' jump takes the place of the mark in andere.
        klasse_eigen_testen(u);
        const uint32_t feld = uint32_t(jcc_feld(u, CC_NE));
        const uint32_t werte[KALT_WERTE] = {1, 0, 0, 0, 0, 0};
        kalt_merken(u, KALT_KLASSE, &feld, 1, werte);
        liste_an(u, *andere, KALT_MARKE);
    } else if (regexp) {
        rax_ist_objekt(u, o);
        klasse_eigen_testen(u);
        const uint32_t feld = uint32_t(jcc_feld(u, CC_NE));
        const uint32_t werte[KALT_WERTE] = {0, 0, 0, 0, 0, 0};
        kalt_merken(u, KALT_KLASSE, &feld, 1, werte);
    } else {
        rax_ist_objekt(u, o);
        // An ordinary object or a function without FLAG_KEIN_IC: one test of the word holding both.
        klasse_eigen_testen(u);
        wache(u, CC_NE);
    }
    // The access before proved this register on its fast path, with RAX loaded: it comes in here.
    if (u.kopf_feld != 0 && u.kopf_reg == o && u.kopf_at + 2 == u.akt) kopf_flicken(u, ~uint64_t(0));
}

// The slot's platz at run time: RAX the object (objekt_kopf done); on fall-through RCX = the Prop.
// Nothing cached jumps to *leer when leer is non-null; with `fehl` non-null the slot's misses
// (and nothing cached, when leer is null) jump to fields added there; else each is a guard. No
// table is a guard.
void platz_lauf(JitUnit& u, uint32_t key, uint32_t slot, uint64_t* leer, CpBuf* fehl = nullptr) {
    auto sonst = [&](uint32_t cc) {
        if (fehl != nullptr) liste_an(u, *fehl, uint32_t(jcc_feld(u, cc)));
        else wache(u, cc);
    };
    ic_basis(u);
    mov32_rm(u, RDX, m(RDX, ic_off(slot, 6)));
    x86::x_test_rr(u.code, W32, RDX, RDX);
    if (leer != nullptr) *leer = jcc_feld(u, CC_E);
    else sonst(CC_E);
    x86::alu_r_imm(u.code, ALU_SUB, W64, RDX, 1);
    mov_rm(u, RCX, m(RAX, O_PROPS));
    test_rr(u, RCX);
    wache(u, CC_E);
    x86::rm(u.code, 0x3B, W32, RDX, m(RCX, M_CAP));  // CMP EDX, [RCX + cap]
    sonst(CC_AE);
    x86::shift_r_imm(u.code, EXT_SHL, W64, RDX, 5);
    x86::x_lea(u.code, W64, RCX, mem_index(RCX, RDX, 1, M_SLOTS));
    x86::x_mov_r_imm(u.code, W64, RDX, int64_t(key));
    cmp_mr(u, m(RCX, 0), RDX);
    sonst(CC_NE);
    x86::x_lea(u.code, W64, RCX, m(RCX, 8));
}

// The part of platz_ic after objekt_kopf. The platz the slot held when the code was made is tried
// first at a fixed displacement; the slot's platz at run time answers when that one does not hold
// the key (a refilled slot).
//
// With `fertig` non-null a hit at the fixed platz is finished there: fertig(basis, disp) emits
// what the caller does with the Prop at basis + disp, and the jump behind it is added to *enden
// for the caller to patch; else RCX = the Prop there too. With `spaet` non-null the hit instead
// jumps to a field left in *spaet (0 when there is no fixed platz), RCX the table and the Prop at
// RCX + *spaet_disp, for the caller to finish as the last code of the access.
template <class F>
void platz_rest(JitUnit& u, uint32_t key, uint32_t slot, uint64_t* leer, F* fertig, CpBuf* enden,
                uint64_t* spaet = nullptr, int32_t* spaet_disp = nullptr) {
    const uint32_t fest = ic_jetzt(u, slot, 6);
    uint64_t treffer = 0;
    if (fest != 0 && fest <= PLATZ_FEST_MAX) {
        const int32_t d = int32_t(32 * (fest - 1));
        mov_rm(u, RCX, m(RAX, O_PROPS));
        test_rr(u, RCX);
        wache(u, CC_E);
        // Every table has at least PROP_MAP_FIRST slots: a platz below that needs no size test.
        uint64_t klein = 0;
        if (fest - 1 >= val::PROP_MAP_FIRST) {
            x86::alu_m_imm(u.code, ALU_CMP, W32, m(RCX, M_CAP), int64_t(fest - 1));
            klein = jcc_feld(u, CC_BE);
        }
        schluessel_cmp(u, m(RCX, M_SLOTS + d), key, RDX);
        uint64_t anders = 0;
        if (spaet != nullptr) {
            *spaet = jcc_feld(u, CC_E);
            *spaet_disp = M_SLOTS + d + 8;
        } else {
            anders = jcc_feld(u, CC_NE);
            if (fertig != nullptr) {
                (*fertig)(RCX, M_SLOTS + d + 8);
                liste_an(u, *enden, uint32_t(jmp_feld(u)));
            } else {
                x86::x_lea(u.code, W64, RCX, m(RCX, M_SLOTS + d + 8));
                treffer = jmp_feld(u);
            }
        }
        if (klein != 0) flicken_hier(u, klein);
        if (anders != 0) flicken_hier(u, anders);
    }
    platz_lauf(u, key, slot, leer);
    if (treffer != 0) flicken_hier(u, treffer);
}

// The fixed-platz part of platz_rest alone: a hit runs fertig(RCX, disp) and falls through, every
// miss jumps to a field added to `kalt` (the caller's cold block, which runs platz_lauf). False
// when the slot held no fixed platz when the code was made (nothing emitted).
// The own hit of the access before on object register o (tafel_feld) comes in past the
// table's load and null test, and past the size test when its table's proven slots hold platz
// `fest`.
// With `belegt` (a read on the straight line proved the table to hold that many slots) the null
// test goes, and the size test when the platz lies within.
template <class F>
bool platz_fest_kalt(JitUnit& u, uint32_t o, uint32_t key, uint32_t slot, F& fertig, uint32_t (&kalt)[2], uint32_t& n,
                     uint32_t belegt = 0) {
    const uint32_t fest = ic_jetzt(u, slot, 6);
    n = 0;
    if (fest == 0 || fest > PLATZ_FEST_MAX) return false;
    const bool tafel = u.tafel_feld != 0 && u.tafel_reg == o && u.tafel_at + 2 == u.akt;
    const int32_t d = int32_t(32 * (fest - 1));
    mov_rm(u, RCX, m(RAX, O_PROPS));
    if (belegt == 0) {
        test_rr(u, RCX);
        wache(u, CC_E);
    }
    if (fest - 1 >= val::PROP_MAP_FIRST && fest > belegt) {
        if (tafel && fest > u.tafel_platz) tafel_flicken(u, ~uint64_t(0));
        x86::alu_m_imm(u.code, ALU_CMP, W32, m(RCX, M_CAP), int64_t(fest - 1));
        kalt[n++] = uint32_t(jcc_feld(u, CC_BE));
    }
    if (tafel && u.tafel_feld != 0) tafel_flicken(u, ~uint64_t(0));
    schluessel_cmp(u, m(RCX, M_SLOTS + d), key, RDX);
    kalt[n++] = uint32_t(jcc_feld(u, CC_NE));
    fertig(RCX, M_SLOTS + d + 8);
    return true;
}


// After an own hit at platz `fest` on object register o (RCX the table, which the hit proved to
// hold at least that many slots and every table PROP_MAP_FIRST), when the next instruction is a
// cached property access on the same register: the hit jumps into it past its object test and
// its table's load and null test (tafel_feld), RAX the object again. The object's table cannot
// change on a fast path, while the slow-path stubs and the cold blocks come back behind this
// jump and take the next access in full. `rax_ist_o`: RAX still holds the object.
void tafel_weiter(JitUnit& u, uint32_t o, uint32_t d, uint32_t fest, bool rax_ist_o) {
    if (!zugriff_folgt(u, u.akt, o, d)) return;
    if (!rax_ist_o) lade(u, RAX, o);
    u.tafel_feld = jmp_feld(u);
    u.tafel_at = u.akt;
    u.tafel_reg = o;
    u.tafel_platz = fest > val::PROP_MAP_FIRST ? fest : uint32_t(val::PROP_MAP_FIRST);
}

// The collector's barrier in its plain form, inline: with no collection phase active the store
// and one more count; during a phase the answered jump goes to the caller's call path.
constexpr int32_t H_MARKING = int32_t(offsetof(gc::Heap, marking));
constexpr int32_t H_ZAHL = int32_t(offsetof(gc::Heap, barrier_count));
constexpr uint64_t H_BIS = uint64_t(H_ZAHL > H_MARKING ? H_ZAHL : H_MARKING) + 8;  // the bytes the two words span
uint64_t schranke_schnell(JitUnit& u, const Mem& ziel, uint32_t wert) {
    const uint64_t heap = k(K_GC_STATUS);
    const bool direkt = fest_direkt(u, heap + H_MARKING) && fest_direkt(u, heap + H_ZAHL);
    if (!direkt) x86::x_mov_r_imm(u.code, W64, R8, int64_t(heap));
    x86::alu_m_imm(u.code, ALU_CMP, W64, direkt ? fest_direkt_mem(u, heap + H_MARKING) : m(R8, H_MARKING), 0);
    uint64_t langsam = jcc_feld(u, CC_NE);
    mov_mr(u, ziel, wert);
    x86::alu_m_imm(u.code, ALU_ADD, W64, direkt ? fest_direkt_mem(u, heap + H_ZAHL) : m(R8, H_ZAHL), 1);
    return langsam;
}
uint64_t schranke_schnell(JitUnit& u, uint32_t basis, int32_t disp, uint32_t wert) {
    return schranke_schnell(u, m(basis, disp), wert);
}

// Stores RSI into the Prop in RDI: inline when the fast barrier is there, else the executor's.
void prop_setzen(JitUnit& u) {
    uint64_t ende = 0;
    if (k(K_GC_STATUS) != 0) {
        uint64_t langsam = schranke_schnell(u, RDI, P_VALUE, RSI);
        ende = jmp_feld(u);
        flicken_hier(u, langsam);
    }
    ruf_eintrag(u, K_PROP_SETZEN);
    if (ende != 0) flicken_hier(u, ende);
}

// Flags as CMP of the word at x with the name key: a key below 2^31 as the sign-extended
// immediate, else through RDX (spent).
// An inline slot past inline_n holds key 0 and flags 0 (every environment is made with them
// cleared, and inline_n only grows): the key test alone proves the slot in use.
static bool inline_schluessel_reicht(uint32_t key) { return key != 0; }

static void schluessel_cmp(JitUnit& u, const Mem& x, uint32_t key) {
    if (key <= 0x7FFFFFFFu) {
        x86::alu_m_imm(u.code, ALU_CMP, W64, x, int64_t(key));
        return;
    }
    x86::x_mov_r_imm(u.code, W64, RDX, int64_t(key));
    cmp_mr(u, x, RDX);
}

// RAX = the frame's environment; guards unless it is non-null with slot s (below 4) in use,
// holding key, and with flags AND maske equal to soll.
void slot_pruefen(JitUnit& u, uint32_t s, uint32_t key, uint32_t maske, uint32_t soll) {
    mov_rm(u, RAX, feld(R12, K_F_ENV));
    test_rr(u, RAX);
    wache(u, CC_E);
    if (!inline_schluessel_reicht(key)) {
        x86::alu_m_imm(u.code, ALU_CMP, W64, m(RAX, E_INLINE_N), int64_t(s));
        wache(u, CC_BE);
    }
    schluessel_cmp(u, m(RAX, E_KEY0 + int32_t(8 * s)), key);
    wache(u, CC_NE);
    mov_rm(u, RCX, m(RAX, E_FLAGS0 + int32_t(8 * s)));
    x86::alu_r_imm(u.code, ALU_AND, W32, RCX, int64_t(maske));
    x86::alu_r_imm(u.code, ALU_CMP, W32, RCX, int64_t(soll));
    wache(u, CC_NE);
}

constexpr uint32_t B_INIT = uint32_t(val::BIND_INITIALISED);
constexpr uint32_t B_MUT = uint32_t(val::BIND_MUTABLE);
constexpr uint32_t B_MAPPED = uint32_t(interp::BIND_MAPPED);

// dst = element i of the vector whose address is stored at `where`; guards when there is no such
// vector or element. Uses the registers vec and idx (vec may be dst).
void vektor_element(JitUnit& u, const Mem& where, uint32_t i, uint32_t dst, uint32_t vec, uint32_t idx) {
    mov_rm(u, vec, where);
    test_rr(u, vec);
    wache(u, CC_E);
    mov32_rm(u, idx, m(vec, V_LEN));
    x86::alu_r_imm(u.code, ALU_CMP, W64, idx, int64_t(i));
    wache(u, CC_BE);
    mov32_rm(u, idx, m(vec, V_HEAD));
    mov_rm(u, vec, m(vec, V_DATA));
    mov_rm(u, dst, mi(vec, idx, int32_t(8 * i)));
}

// dst = word `wort` of slot 4 + i of the environment in RAX; guards when the environment has
// no such slot. Uses RDI.
void mehr_fest(JitUnit& u, uint32_t i, uint32_t wort, uint32_t dst) {
    x86::alu_m_imm(u.code, ALU_CMP, W32, m(RAX, E_MORE_N), int64_t(i));
    wache(u, CC_BE);
    mov_rm(u, RDI, m(RAX, E_MORE));
    mov_rm(u, dst, m(RDI, int32_t(8 * (val::ENV_MORE_WORDS * i + wort))));
}

// dst = the address of the value word of slot 4 + i of the environment in RAX; guards as
// mehr_fest does. Uses RDI.
void mehr_platz(JitUnit& u, uint32_t i, uint32_t dst) {
    x86::alu_m_imm(u.code, ALU_CMP, W32, m(RAX, E_MORE_N), int64_t(i));
    wache(u, CC_BE);
    mov_rm(u, RDI, m(RAX, E_MORE));
    x86::x_lea(u.code, W64, dst, m(RDI, int32_t(8 * (val::ENV_MORE_WORDS * i + ME_VAL))));
}

// slot_pruefen for a slot s from 4, held in the environment's slots record: its key proves the slot
// number as an inline key does. RAX = the environment on fall-through.
void weit_pruefen(JitUnit& u, uint32_t s, uint32_t key, uint32_t maske, uint32_t soll) {
    mov_rm(u, RAX, feld(R12, K_F_ENV));
    test_rr(u, RAX);
    wache(u, CC_E);
    mehr_fest(u, s - 4, ME_KEY, RCX);
    if (key <= 0x7FFFFFFFu) {
        x86::alu_r_imm(u.code, ALU_CMP, W64, RCX, int64_t(key));
    } else {
        x86::x_mov_r_imm(u.code, W64, RDX, int64_t(key));
        cmp_rr(u, RCX, RDX);
    }
    wache(u, CC_NE);
    mehr_fest(u, s - 4, ME_FLAGS, RCX);
    x86::alu_r_imm(u.code, ALU_AND, W32, RCX, int64_t(maske));
    x86::alu_r_imm(u.code, ALU_CMP, W32, RCX, int64_t(soll));
    wache(u, CC_NE);
}

// Stores register wert into the word at basis + disp through the collector's barrier: inline
// while no collection phase is active (with the fast barrier there), else through the call path
// that `ruf` emits. R8 and R9 are spent.
template <class F>
void wort_setzen(JitUnit& u, uint32_t basis, int32_t disp, uint32_t wert, F ruf) {
    uint64_t ende = 0;
    if (k(K_GC_STATUS) != 0) {
        uint64_t langsam = schranke_schnell(u, basis, disp, wert);
        ende = jmp_feld(u);
        flicken_hier(u, langsam);
    }
    ruf();
    if (ende != 0) flicken_hier(u, ende);
}

// RAX = the environment `EDI` (1 or more) levels above RAX, as the executor's skip finds it
// (with `beobachten` every level passed becomes watched, for a way memo filled after the walk):
// every environment passed is of an even kind (no binding object's) and, by its key bits, has no
// binding of the key. A
// key bit set by another key is passed, as the executor passes it, when the site's memo (cache
// slot `slot`, 0 none) holds that environment at its present slot count, for the first four such
// environments; else it fails. A failure is a guard, or with `fehl`
// a jump added there. RSI, R8, R9, R10 and R11 are spent; RDI ends at 0.
void tiefe_gehen(JitUnit& u, uint32_t key, CpBuf* fehl, uint32_t slot, bool beobachten = false) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) {
        if (fehl != nullptr) liste_an(u, *fehl, uint32_t(jcc_feld(u, cc)));
        else wache(u, cc);
    };
    x86::alu_r_imm(p, ALU_CMP, W32, RDI, int64_t(interp::NAME_DEPTH_LIMIT));
    nein(CC_A);
    if (u.geteilt) {
        // The key bit as env_key_bit makes it, bit (key x 0x9E3779B97F4A7C15) >> 58; RCX kept.
        mov_rr(u, R11, RCX);
        mov_rm(u, R8, m(RSP, G_KEY));
        konst_op(u, 0x9E3779B97F4A7C15ull, [&](const Mem& x) { x86::rm_0f(p, 0, 1, 0xAF, R8, x); });  // IMUL R8, [x]
        x86::shift_r_imm(p, EXT_SHR, W64, R8, 58);
        x86::x_mov_rr(p, W32, RCX, R8);
        x86::x_mov_r_imm(p, W32, R8, 1);
        x86::x_shl_cl(p, W64, R8);
        mov_rr(u, RCX, R11);
    } else {
        x86::x_mov_r_imm(p, W64, R8, int64_t(val::env_key_bit(key)));
    }
    if (slot != 0 && k(K_BC_SKIP) != 0) x86::alu_rr(p, ALU_XOR, W32, R9, R9);
    const uint64_t schleife = pos(u);
    // An environment of an odd kind (a binding object's) is not passed, as the executor's way
    // out does not pass it, whether its object is set yet or not.
    static_assert((val::ENV_OBJECT & 1) == 1 && (val::ENV_GLOBAL & 1) == 1 && (val::ENV_FUNCTION & 1) == 0 &&
                      (val::ENV_DECLARATIVE & 1) == 0,
                  "the kinds with binding objects are the odd ones");
    x86::x_test_m_imm(p, W8, m(RAX, E_KIND), 1);
    nein(CC_NE);
    x86::rm(p, 0x85, W64, R8, m(RAX, E_KEY_BITS));  // TEST [key_bits], R8
    const bool merken = slot != 0 && k(K_BC_SKIP) != 0;
    uint64_t bit_gesetzt = 0;
    if (merken) bit_gesetzt = jcc_feld(u, CC_NE);
    else nein(CC_NE);
    const uint64_t weiter = pos(u);
    if (beobachten) x86::x_mov_m_imm(p, W32, m(RAX, E_WATCHED), 1);
    mov_rm(u, RAX, m(RAX, E_PARENT_W));
    test_rr(u, RAX);
    nein(CC_E);
    x86::alu_r_imm(p, ALU_SUB, W32, RDI, 1);
    flicken(u, jcc_feld(u, CC_NE), schleife);
    if (!merken) return;
    uint64_t ende = jmp_feld(u);
    // The key bit is set: the memo entry of the site's R9-th such environment (four per site,
    // direct-mapped by the executor's slot number, slot - 1) must hold this one at its slot count.
    flicken_hier(u, bit_gesetzt);
    x86::alu_r_imm(p, ALU_CMP, W32, R9, int64_t(bc::SKIP_MEMO_SITE));
    nein(CC_AE);
    const uint64_t erster = (uint64_t(slot - 1) * bc::SKIP_MEMO_SITE) % bc::SKIP_MEMO_SIZE;
    mov_rm(u, R10, bc_zustand());
    x86::x_mov_rr(p, W32, R11, R9);
    x86::shift_r_imm(p, EXT_SHL, W64, R11, 4);
    x86::alu_rr(p, ALU_ADD, W64, R10, R11);
    if (u.geteilt) {
        // The site's first entry: ((slot - 1) * 4) modulo the memo's size.
        mov_rm(u, R11, m(RSP, G_SLOT));
        x86::alu_r_imm(p, ALU_SUB, W64, R11, 1);
        x86::shift_r_imm(p, EXT_SHL, W64, R11, 2);
        x86::alu_r_imm(p, ALU_AND, W32, R11, int64_t(bc::SKIP_MEMO_SIZE - 1));
        x86::shift_r_imm(p, EXT_SHL, W64, R11, 4);
        x86::alu_rr(p, ALU_ADD, W64, R10, R11);
        x86::alu_r_imm(p, ALU_ADD, W64, R10, int64_t(ko(K_BC_SKIP)));
    } else x86::x_lea(p, W64, R10, m(R10, int32_t(ko(K_BC_SKIP) + erster * sizeof(bc::BcSkipMemo))));
    cmp_mr(u, m(R10, SM_ENV), RAX);
    nein(CC_NE);
    if (u.geteilt) {
        mov_rm(u, R11, m(RSP, G_SLOT));
        x86::rm(p, 0x39, W32, R11, m(R10, SM_SLOT));  // CMP [slot], R11D
    } else {
        x86::alu_m_imm(p, ALU_CMP, W32, m(R10, SM_SLOT), int64_t(slot));
    }
    nein(CC_NE);
    // The slot count: inline slots and those from 4.
    mov_rm(u, R11, m(RAX, E_INLINE_N));
    mov32_rm(u, RSI, m(RAX, E_MORE_N));
    x86::alu_rr(p, ALU_ADD, W64, R11, RSI);
    mov32_rm(u, RSI, m(R10, SM_COUNT));
    cmp_rr(u, R11, RSI);
    nein(CC_NE);
    x86::alu_r_imm(p, ALU_ADD, W32, R9, 1);
    flicken(u, jmp_feld(u), weiter);
    flicken_hier(u, ende);
}

// A site outside the global environment whose name the executor found in the global
// environment `depth` levels up (word 7 = form | depth << 8, form 1 or 2 in ECX, the whole word
// in EDI, RAX the site's environment, RDX the inline-cache words): RSI = the value, as
// global_load answers it. With `schreiben` the site stores register `wert` there instead, as
// global_store does (a writable data property, or a mutable initialised binding). Any other
// case jumps to a field added to `fehl`.
void global_tief(JitUnit& u, uint32_t slot, uint32_t key, CpBuf& fehl, bool schreiben = false, uint32_t wert = 0) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, fehl, uint32_t(jcc_feld(u, cc))); };
    x86::alu_r_imm(p, ALU_SUB, W32, RCX, 1);
    x86::alu_r_imm(p, ALU_CMP, W32, RCX, 1);
    nein(CC_A);  // neither form 1 nor form 2
    x86::shift_r_imm(p, EXT_SHR, W32, RDI, 8);
    nein(CC_E);
    tiefe_gehen(u, key, &fehl, slot);
    x86::rm(p, 0x3B, W64, RAX, globale_umgebung());
    nein(CC_NE);
    mov32_rm(u, RSI, m(RDX, ic_off(slot, 6)));
    x86::rm(p, 0x3B, W32, RSI, feld(R13, K_R_STEMPEL));
    nein(CC_NE);
    x86::x_test_rr(p, W32, RCX, RCX);
    uint64_t form2 = jcc_feld(u, CC_NE);
    // Form 1: the global object as cached, at its shape version; its Prop a data property.
    mov_rm(u, RSI, feld(R13, K_R_GLOBAL));
    test_rr(u, RSI);
    nein(CC_E);
    x86::rm(p, 0x3B, W64, RSI, m(RDX, ic_off(slot, 0)));
    nein(CC_NE);
    mov32_rm(u, RDI, m(RSI, O_VER));
    x86::rm(p, 0x3B, W32, RDI, m(RDX, ic_off(slot, 2)));
    nein(CC_NE);
    mov_rm(u, RSI, m(RDX, ic_off(slot, 4)));
    test_rr(u, RSI);
    nein(CC_E);
    mov_rm(u, RDI, m(RSI, P_ATTRS));
    if (schreiben) {
        x86::alu_r_imm(p, ALU_AND, W32, RDI, int64_t(val::ATTR_WRITABLE | val::ATTR_ACCESSOR));
        x86::alu_r_imm(p, ALU_CMP, W32, RDI, int64_t(val::ATTR_WRITABLE));
        nein(CC_NE);
        lade(u, RDX, wert);
        wort_setzen(u, RSI, P_VALUE, RDX, [&] {
            mov_rr(u, RDI, RSI);
            mov_rr(u, RSI, RDX);
            ruf_eintrag(u, K_PROP_SETZEN);
        });
    } else {
        x86::x_test_r_imm(p, W32, RDI, int64_t(val::ATTR_ACCESSOR));
        nein(CC_NE);
        mov_rm(u, RSI, m(RSI, P_VALUE));
    }
    uint64_t ende = jmp_feld(u);
    // Form 2: a slot among the global environment's first four, initialised (for a store also
    // mutable) and not mapped.
    flicken_hier(u, form2);
    mov32_rm(u, RCX, m(RDX, ic_off(slot, 4)));
    x86::alu_r_imm(p, ALU_CMP, W64, RCX, 4);
    nein(CC_AE);
    x86::rm(p, 0x3B, W64, RCX, m(RAX, E_INLINE_N));
    nein(CC_AE);
    mov_rm(u, RSI, mi(RAX, RCX, E_FLAGS0));
    const uint32_t soll = schreiben ? B_INIT | B_MUT : B_INIT;
    x86::alu_r_imm(p, ALU_AND, W32, RSI, int64_t(soll | B_MAPPED));
    x86::alu_r_imm(p, ALU_CMP, W32, RSI, int64_t(soll));
    nein(CC_NE);
    if (schreiben) {
        lade(u, RDX, wert);
        x86::x_lea(p, W64, RSI, mi(RAX, RCX, E_VAL0));
        wort_setzen(u, RSI, 0, RDX, [&] {
            mov_rr(u, RDI, RAX);
            mov_rr(u, RSI, RCX);
            ruf_eintrag(u, K_ENV_SETZEN);
        });
    } else {
        mov_rm(u, RSI, mi(RAX, RCX, E_VAL0));
    }
    flicken_hier(u, ende);
}

// RAX = env, RCX = the cached inline slot of a kind-3 name slot; guards unless it holds key with
// flags AND maske equal to soll. With `andere` non-null a slot of another form jumps to the field
// left there instead of being a guard, and a slot from 4 to the field left in *weit. With
// `beobachten` the levels walked become watched.
void name_art3(JitUnit& u, uint32_t slot, uint32_t key, uint32_t maske, uint32_t soll, uint64_t* andere = nullptr,
               uint64_t* weit = nullptr, bool beobachten = false) {
    Puf& p = u.code;
    test_rr(u, RAX);
    wache(u, CC_E);
    ic_basis(u);
    mov32_rm(u, RCX, m(RDX, ic_off(slot, 7)));
    x86::x_mov_rr(p, W32, RDI, RCX);
    x86::alu_r_imm(p, ALU_AND, W32, RCX, 0xFF);
    x86::alu_r_imm(p, ALU_CMP, W32, RCX, 3);
    if (andere != nullptr) *andere = jcc_feld(u, CC_NE);
    else wache(u, CC_NE);
    // A binding further out (word 7 bits 8-15: the depth).
    x86::shift_r_imm(p, EXT_SHR, W32, RDI, 8);
    uint64_t hier = jcc_feld(u, CC_E);
    tiefe_gehen(u, key, nullptr, slot, beobachten);
    flicken_hier(u, hier);
    mov32_rm(u, RCX, m(RDX, ic_off(slot, 6)));
    x86::alu_r_imm(u.code, ALU_SUB, W64, RCX, 1);
    x86::alu_r_imm(u.code, ALU_CMP, W64, RCX, 4);
    if (weit != nullptr) *weit = jcc_feld(u, CC_AE);
    else wache(u, CC_AE);
    if (!inline_schluessel_reicht(key)) {
        x86::rm(u.code, 0x3B, W64, RCX, m(RAX, E_INLINE_N));  // CMP RCX, inline_n
        wache(u, CC_AE);
    }
    schluessel_laden(u, RDX, key);
    x86::rm(u.code, 0x3B, W64, RDX, mi(RAX, RCX, E_KEY0));
    wache(u, CC_NE);
    mov_rm(u, RSI, mi(RAX, RCX, E_FLAGS0));
    x86::alu_r_imm(u.code, ALU_AND, W32, RSI, int64_t(maske));
    x86::alu_r_imm(u.code, ALU_CMP, W32, RSI, int64_t(soll));
    wache(u, CC_NE);
}

// RSI = the address of word `wort` of slot 4 + RCX of the environment in RAX; no such slot jumps
// to a field added to `fehl`. Uses RDI.
void mehr_index_platz(JitUnit& u, uint32_t wort, CpBuf& fehl) {
    mov32_rm(u, RSI, m(RAX, E_MORE_N));
    cmp_rr(u, RCX, RSI);
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_AE)));
    x86::x_lea(u.code, W64, RSI, mem_index(RCX, RCX, 2, 0));
    mov_rm(u, RDI, m(RAX, E_MORE));
    x86::x_lea(u.code, W64, RSI, mi(RDI, RSI, int32_t(8 * wort)));
}

// dst = word `wort` of slot 4 + RCX of the environment in RAX; no such slot jumps to a field
// added to `fehl`. Uses RDI and RSI.
void mehr_index(JitUnit& u, uint32_t wort, uint32_t dst, CpBuf& fehl) {
    mehr_index_platz(u, wort, fehl);
    mov_rm(u, dst, m(RSI, 0));
}

// A kind-3 name slot whose slot (RCX, from 4) lies in the environment's slots record: its key there
// must be the site's and its flags AND maske equal to soll, else a jump to a field added to
// `fehl`. On fall-through RAX is the environment and RCX the slot's index past the inline ones.
void name_art3_weit(JitUnit& u, uint32_t key, uint32_t maske, uint32_t soll, CpBuf& fehl) {
    x86::alu_r_imm(u.code, ALU_SUB, W64, RCX, 4);
    mehr_index(u, ME_KEY, RDX, fehl);
    schluessel_laden(u, R8, key);
    cmp_rr(u, RDX, R8);
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
    mehr_index(u, ME_FLAGS, RDX, fehl);
    x86::alu_r_imm(u.code, ALU_AND, W32, RDX, int64_t(maske));
    x86::alu_r_imm(u.code, ALU_CMP, W32, RDX, int64_t(soll));
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
}

// RSI = the Prop of a kind-1 global slot (realm stamp, global object and its shape checked);
// RDX stays the inline-cache word array.
void name_art1(JitUnit& u, uint32_t slot) {
    ic_basis(u);
    mov32_rm(u, RCX, m(RDX, ic_off(slot, 6)));
    mov_rm(u, RSI, feld(R13, K_R_STEMPEL));
    x86::rr(u.code, 0x39, W32, RCX, RSI);
    wache(u, CC_NE);
    mov32_rm(u, RCX, m(RDX, ic_off(slot, 7)));
    x86::alu_r_imm(u.code, ALU_CMP, W32, RCX, 1);
    wache(u, CC_NE);
    mov_rm(u, RSI, feld(R13, K_R_GLOBAL));
    test_rr(u, RSI);
    wache(u, CC_E);
    x86::rm(u.code, 0x3B, W64, RSI, m(RDX, ic_off(slot, 0)));
    wache(u, CC_NE);
    mov32_rm(u, RCX, m(RDX, ic_off(slot, 2)));
    mov32_rm(u, RDI, m(RSI, O_VER));
    x86::rr(u.code, 0x39, W32, RDI, RCX);
    wache(u, CC_NE);
    mov_rm(u, RSI, m(RDX, ic_off(slot, 4)));
    test_rr(u, RSI);
    wache(u, CC_E);
}

uint32_t g_proto_inline = 1;
uint32_t g_add_inline = 1;

// Guards that the object in register obj has no own entry for key (held in register kreg) in its
// property map: no map, an empty one, or a probe from the key's home slot (prop_map_home's mix,
// computed here) that meets an empty slot before the key or passes every slot (a full small
// table); a slot holding the key bails out (with
// `fehl` non-null: jumps to a field added there).
// RDX, RDI, R8, R9 and R11 are spent.
// The probe's start: R8 = obj's map, RDI = its slot count, R9 = the mask, R11 = the key's home
// slot (prop_map_home's mix, computed here); no map, a map whose keys_seen lacks the key's bit
// (the key was never put there: one test where the probe would walk a cluster) or an empty one
// jumps to the fields in `ohne`. Answers where the probe loop begins.
constexpr uint64_t SONDE_OHNE = 3;
// The mix prop_map_home takes a key's home slot from (masked by the table's size), its low half:
// a mask of at most PROP_CAP_MAX - 1 reads no more, and the word loads in a 32-bit move.
static_assert(val::PROP_CAP_MAX <= (uint64_t(1) << 32), "a table's mask lies in the low half");
uint64_t heim_mix(uint32_t key) {
    uint64_t x = uint64_t(key);
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 29;
    x *= 0xAAAAAAAAAAAAAAABull;
    x ^= x >> 32;
    return x & 0xFFFFFFFFu;
}

// With `klein` non-null, klein(R9) emits the code for the table's slot count in R9 before the
// probe's set-up.
template <class F = void (*)()>
static uint64_t sonde_anfang(JitUnit& u, uint32_t obj, uint32_t key, uint64_t ohne[SONDE_OHNE], F* klein = nullptr) {
    Puf& p = u.code;
    mov_rm(u, R8, m(obj, O_PROPS));
    test_rr(u, R8);
    ohne[0] = jcc_feld(u, CC_E);
    if (u.geteilt) {
        mov32_rm(u, R11, m(RSP, G_BIT));
        x86::rm(p, 0x85, W32, R11, m(R8, M_SEEN));  // TEST [keys_seen], R11D
    } else {
        x86::x_test_m_bits(p, m(R8, M_SEEN), uint32_t(val::prop_key_bit(key)));
    }
    ohne[1] = jcc_feld(u, CC_E);
    mov32_rm(u, R9, m(R8, M_CAP));
    if (klein != nullptr) (*klein)();
    test_rr(u, R9);
    ohne[2] = jcc_feld(u, CC_E);
    mov_rr(u, RDI, R9);
    x86::alu_r_imm(p, ALU_SUB, W64, R9, 1);
    if (u.geteilt) mov_rm(u, R11, m(RSP, G_MIX));
    else x86::x_mov_r_imm(p, W64, R11, int64_t(heim_mix(key)));
    x86::alu_rr(p, ALU_AND, W64, R11, R9);
    return pos(u);
}

// The next slot of the probe, back to its loop while slots are left.
static void sonde_weiter(JitUnit& u, uint64_t probe) {
    Puf& p = u.code;
    x86::alu_r_imm(p, ALU_ADD, W64, R11, 1);
    x86::alu_rr(p, ALU_AND, W64, R11, R9);
    x86::alu_r_imm(p, ALU_SUB, W64, RDI, 1);
    flicken(u, jcc_feld(u, CC_NE), probe);
}

// kreg KEIN_REG: the key is compared as an immediate (through RSI when it does not fit one);
// outside the shared routines only.
constexpr uint32_t KEIN_REG = 0xFFFFFFFFu;

// Tables of 4 and 8 slots, which small objects fill (their probe for a key they lack passes
// every slot), compare each slot's key word instead: no slot holding the key proves it absent
// as the probe does. Slot 0's word is the header's deleted mark, never a key: not compared.
// A table whose keys_seen bit of the key is set holds a few keys of the same bit: 8 slots are
// the likelier, so they are tested first, and larger tables go on to the probe behind them.
constexpr uint32_t SONDE_KLEIN[2] = {8, 4};
// With bit_gesetzt the caller has seen the key's bit set in the object's own key bits.
static void schluessel_fehlt(JitUnit& u, uint32_t obj, uint32_t kreg, uint32_t key, CpBuf* fehl = nullptr,
                             bool bit_gesetzt = false) {
    Puf& p = u.code;
    uint64_t ohne[SONDE_OHNE];
    uint64_t fehlt[2] = {0, 0}, gross = 0;
    // The object's own key bits first: a clear bit settles it without the table.
    if (bit_gesetzt) {
    } else if (u.geteilt) {
        mov32_rm(u, R11, m(RSP, G_EIGEN));
        x86::rm(p, 0x85, W32, R11, m(obj, O_OWN));  // TEST [own_seen], R11D
    } else {
        x86::x_test_m_bits(p, m(obj, O_OWN), uint32_t(val::prop_own_bit(key)));
    }
    const uint64_t nie_eigen = bit_gesetzt ? 0 : jcc_feld(u, CC_E);
    auto klein = [&]() {
        // The key as the compares' immediate when it sign-extends from 32 bits.
        uint32_t kr = kreg;
        if (kr == KEIN_REG && key > 0x7FFFFFFF) {
            x86::x_mov_r_imm(p, W64, RDX, int64_t(key));
            kr = RDX;
        }
        for (uint32_t j = 0; j < 2; j++) {
            x86::alu_r_imm(p, ALU_CMP, W32, R9, int64_t(SONDE_KLEIN[j]));
            const uint64_t anders = jcc_feld(u, CC_NE);
            for (uint32_t i = 1; i < SONDE_KLEIN[j]; i++) {
                const Mem slot_key = m(R8, M_SLOTS + int32_t(32 * i));
                if (kr == KEIN_REG) x86::alu_m_imm(p, ALU_CMP, W64, slot_key, int64_t(key));
                else cmp_mr(u, slot_key, kr);
                if (fehl != nullptr) liste_an(u, *fehl, uint32_t(jcc_feld(u, CC_E)));
                else wache(u, CC_E);
            }
            fehlt[j] = jmp_feld(u);
            flicken_hier(u, anders);
            // Past the first compare's flags: a larger table takes the probe.
            if (j == 0) gross = jcc_feld(u, CC_A);
        }
        flicken_hier(u, gross);
    };
    const uint64_t probe = sonde_anfang(u, obj, key, ohne, &klein);
    mov_rr(u, RDX, R11);
    x86::shift_r_imm(p, EXT_SHL, W64, RDX, 5);
    mov_rm(u, RDX, mem_index(R8, RDX, 1, M_SLOTS));
    if (kreg != KEIN_REG) {
        cmp_rr(u, RDX, kreg);
    } else if (key <= 0x7FFFFFFF) {
        x86::alu_r_imm(p, ALU_CMP, W64, RDX, int64_t(key));
    } else {
        x86::x_mov_r_imm(p, W64, RSI, int64_t(key));
        cmp_rr(u, RDX, RSI);
    }
    if (fehl != nullptr) liste_an(u, *fehl, uint32_t(jcc_feld(u, CC_E)));
    else wache(u, CC_E);
    test_rr(u, RDX);
    uint64_t n3 = jcc_feld(u, CC_E);
    sonde_weiter(u, probe);
    // Every slot passed without the key (a small table may be full): it is absent.
    for (uint64_t f : {ohne[0], ohne[1], ohne[2], n3, fehlt[0], fehlt[1]}) flicken_hier(u, f);
    if (!bit_gesetzt) flicken_hier(u, nie_eigen);
}

// schluessel_fehlt with the key in RSI, its probe past the keys_seen test in the shared routine
// (fehlt_routine): R8 the map, RSI the key, R11 the key's home-slot mix; EDX 1 when the key is
// absent, else 0. RDX, RDI, R8, R9 and R11 are spent; RSI stays.
static void schluessel_fehlt_ruf(JitUnit& u, uint32_t obj, uint32_t key, CpBuf& fehl) {
    Puf& p = u.code;
    x86::x_test_m_bits(p, m(obj, O_OWN), uint32_t(val::prop_own_bit(key)));
    const uint64_t nie_eigen = jcc_feld(u, CC_E);
    mov_rm(u, R8, m(obj, O_PROPS));
    test_rr(u, R8);
    const uint64_t ohne_karte = jcc_feld(u, CC_E);
    x86::x_test_m_bits(p, m(R8, M_SEEN), uint32_t(val::prop_key_bit(key)));
    const uint64_t nie = jcc_feld(u, CC_E);
    x86::x_mov_r_imm(p, W64, R11, int64_t(heim_mix(key)));
    const uint8_t ruf[5] = {0xE8, 0, 0, 0, 0};
    x86::puf_bytes(p, ruf, 5);
    liste_an(u, u.fehlt_rufe, uint32_t(pos(u) - 4));
    x86::x_test_rr(p, W32, RDX, RDX);
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_E)));
    flicken_hier(u, ohne_karte);
    flicken_hier(u, nie);
    flicken_hier(u, nie_eigen);
}

// RCX = the Prop of obj's own entry for key (held in kreg), found by the probe schluessel_fehlt
// makes; no map, an empty one or a probe that ends without the key jumps to a field added to
// `fehl`. RDX, RDI, R8, R9 and R11 are spent.
static void schluessel_finden(JitUnit& u, uint32_t obj, uint32_t kreg, uint32_t key, CpBuf& fehl) {
    Puf& p = u.code;
    uint64_t ohne[SONDE_OHNE];
    const uint64_t probe = sonde_anfang(u, obj, key, ohne);
    for (uint64_t f : ohne) liste_an(u, fehl, uint32_t(f));
    mov_rr(u, RDX, R11);
    x86::shift_r_imm(p, EXT_SHL, W64, RDX, 5);
    x86::x_lea(p, W64, RCX, mem_index(R8, RDX, 1, M_SLOTS));
    mov_rm(u, RDX, m(RCX, 0));
    cmp_rr(u, RDX, kreg);
    uint64_t da = jcc_feld(u, CC_E);
    test_rr(u, RDX);
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_E)));
    sonde_weiter(u, probe);
    liste_an(u, fehl, uint32_t(jmp_feld(u)));
    flicken_hier(u, da);
    x86::x_lea(p, W64, RCX, m(RCX, 8));
}

// The look-up of an access whose fixed platz missed, or that has none: the slot's platz at run
// time, else the key's own probe, as the executor finds a key near its home. Receivers of one
// kind hold two keys of one home slot in the order they came, so such a key sits at either slot:
// without the probe half of them took the slow path on every access. RAX the object (objekt_kopf
// done); on fall-through RCX = the Prop. Nothing cached in the slot jumps to *leer when leer is
// non-null (else the probe answers); a receiver without the key (no table, or the probe without
// it) is a guard. RDX, RSI, RDI, R8, R9 and R11 are spent.
static void platz_lauf_sonde(JitUnit& u, uint32_t key, uint32_t slot, uint64_t* leer) {
    CpBuf fehl;
    mem::cp_init(fehl);
    platz_lauf(u, key, slot, leer, &fehl);
    const uint64_t da = jmp_feld(u);
    for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
    fehl.len = 0;
    x86::x_mov_r_imm(u.code, W64, RSI, int64_t(key));
    schluessel_finden(u, RAX, RSI, key, fehl);
    const uint64_t gefunden = jmp_feld(u);
    for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
    mem::cp_free(fehl);
    wache_jmp(u);
    flicken_hier(u, da);
    flicken_hier(u, gefunden);
}

// A memo entry of a property read (MERK_WEGE of them per site, in the unit's block): the
// receiver's prototype (0 empty), the stamp, the holder's Prop. The fourth words of the first
// two entries hold the last receiver proved to lack the key under the first entry's prototype,
// and its version then: a version moves with every change of the object's keys or prototype and
// never comes back, so that receiver at that version still lacks the key.
constexpr int32_t MK_PROTO = 0;
constexpr int32_t MK_STEMPEL = 8;
constexpr int32_t MK_PROP = 16;
constexpr int32_t MK_EMPF = 24;
constexpr int32_t MK_VER = 32 + 24;
constexpr int32_t MK_E = 32;
static_assert(MERK_BYTES == 32 * MERK_WEGE && MERK_WEGE >= 2, "memo entries are 32 bytes");

// r = a prototype memo entry's stamp: the epoch, as every collection clears the entries'
// stamps (JitState.merke).
static void merk_epoche(JitUnit& u, uint32_t r) { mov_rm(u, r, fest_mem(u, k(K_EPOCHE), r)); }

// r = the memo stamp: the epoch plus the collection count. Both only grow, so an equal sum means
// neither moved: no watched object changed and no collection could have reused an address. The
// epoch is never 0, so an empty entry never matches. t is spent.
void merk_stempel(JitUnit& u, uint32_t r, uint32_t t) {
    mov_rm(u, r, fest_mem(u, k(K_EPOCHE), r));
    x86::x_add_r_m(u.code, W64, r, fest_mem(u, k(K_GC_ZAEHLER), t));
}

// A walk that proved the holder's Prop in RCX for the receiver in register b (its prototypes
// up to the holder made watched) enters it as the memo's first entry, the others moving down
// one. In the shared routine the entry and the receiver are its frame words. RDI, R9 and R11 are
// spent.
void merk_fuellen(JitUnit& u, uint64_t merk, uint32_t b) {
    if (u.geteilt) mov_rm(u, RDI, m(RSP, G_MERK));
    else x86::x_mov_r_imm(u.code, W64, RDI, int64_t(merk));
    for (int32_t i = int32_t(MERK_WEGE) - 2; i >= 0; i--) {
        for (int32_t w = 0; w < 3; w++) {
            mov_rm(u, R9, m(RDI, MK_E * i + 8 * w));
            mov_mr(u, m(RDI, MK_E * (i + 1) + 8 * w), R9);
        }
    }
    if (u.geteilt) mov_rm(u, R11, m(RSP, G_EMPF));
    else lade(u, R11, b);
    mov_mr(u, m(RDI, MK_EMPF), R11);
    mov32_rm(u, R9, m(R11, O_VER));
    mov_mr(u, m(RDI, MK_VER), R9);
    mov_rm(u, R11, m(R11, O_PROTO));
    mov_mr(u, m(RDI, MK_PROTO), R11);
    merk_epoche(u, R9);
    mov_mr(u, m(RDI, MK_STEMPEL), R9);
    mov_mr(u, m(RDI, MK_PROP), RCX);
}

// For a read of a name key other than "length" (no index: the site's key is a name), a
// prototype whose map holds all such keys of its own as the executor's wide walk takes them: an
// ordinary object, an array, a function or a built-in function (Function.prototype, which holds
// call and apply, is one). Compares the class byte of the object in r with the highest of
// them: the jump on CC_A is the refusal.
static_assert(val::CLS_ORDINARY == 0 && val::CLS_ARRAY == 1 && val::CLS_FUNCTION == 2 && val::CLS_NATIVE == 3,
              "the wide prototype classes are the first four");
void prototyp_klasse_weit(JitUnit& u, uint32_t r) {
    x86::alu_m_imm(u.code, ALU_CMP, W8, m(r, O_CLS), int64_t(val::CLS_NATIVE));
}

// A prototype hit (IcSlot.proto_treffer = depth | (entry + 1) << 4) proven inline, RAX holding
// the receiver: every object before the holder lacks the key (a probe of its table with the
// key's hash, computed here), every prototype up to the holder is plain, and the holder's entry
// holds the key and a data property. In the shared routine the value stays in RCX. With `merk`
// (outside the shared routine; b the receiver's register) the prototypes passed become watched
// and the hit goes into the site's memo; in the shared routine a `merk` of MERK_RAHMEN takes the
// memo from the frame, for a site whose key is not "length".
constexpr uint64_t MERK_RAHMEN = 1;
void proto_treffer(JitUnit& u, uint32_t d, uint32_t key, uint32_t slot, uint64_t merk = 0, uint32_t b = 0) {
    Puf& p = u.code;
    ic_basis(u);
    mov32_rm(u, RSI, m(RDX, ic_off(slot, 7)));
    x86::alu_r_imm(p, ALU_CMP, W32, RSI, 16);
    wache(u, CC_B);
    mov_rr(u, R10, RAX);
    x86::rr(p, 0x89, W32, RSI, RCX);
    x86::alu_r_imm(p, ALU_AND, W32, RCX, 15);
    uint64_t ohne_tiefe = jcc_feld(u, CC_E);
    schluessel_laden(u, RAX, key);
    const uint64_t kette = pos(u);
    schluessel_fehlt(u, R10, RAX, key);
    mov_rm(u, R10, m(R10, O_PROTO));
    test_rr(u, R10);
    wache(u, CC_E);
    if ((!u.geteilt || merk != 0) && key != uint32_t(k(K_LENGTH))) {
        prototyp_klasse_weit(u, R10);
        wache(u, CC_A);
    } else {
        x86::x_movzx_r_m8(u.code, R8, m(R10, O_CLS));
        test_rr(u, R8);
        uint64_t plain = jcc_feld(u, CC_E);
        x86::alu_r_imm(p, ALU_CMP, W64, R8, int64_t(val::CLS_FUNCTION));
        wache(u, CC_NE);
        flicken_hier(u, plain);
    }
    mov32_rm(u, R8, m(R10, O_FLAGS));
    x86::x_test_r_imm(p, W32, R8, int64_t(FLAG_KEIN_IC));
    wache(u, CC_NE);
    if (merk != 0) x86::alu_m_imm(p, ALU_OR, W32, m(R10, O_FLAGS), int64_t(val::OBJ_WATCHED));
    x86::alu_r_imm(p, ALU_SUB, W32, RCX, 1);
    flicken(u, jcc_feld(u, CC_NE), kette);
    uint64_t halter = jmp_feld(u);
    flicken_hier(u, ohne_tiefe);
    // A memo needs a holder before the receiver (the executor never records depth 0).
    if (merk != 0) wache_jmp(u);
    schluessel_laden(u, RAX, key);
    flicken_hier(u, halter);
    // R10 is the holder. Its entry where the slot says, else where its key's probe finds it: a
    // site whose receivers have their method at the same depth in prototypes of different
    // layouts (one constructor making several classes) hits without refilling its slot.
    CpBuf suchen;
    mem::cp_init(suchen);
    x86::shift_r_imm(p, EXT_SHR, W32, RSI, 4);
    x86::alu_r_imm(p, ALU_SUB, W64, RSI, 1);
    mov_rm(u, R8, m(R10, O_PROPS));
    test_rr(u, R8);
    wache(u, CC_E);
    x86::rm(p, 0x3B, W32, RSI, m(R8, M_CAP));
    liste_an(u, suchen, uint32_t(jcc_feld(u, CC_AE)));
    x86::shift_r_imm(p, EXT_SHL, W64, RSI, 5);
    x86::rm(p, 0x3B, W64, RAX, mem_index(R8, RSI, 1, M_SLOTS));
    liste_an(u, suchen, uint32_t(jcc_feld(u, CC_NE)));
    x86::x_lea(u.code, W64, RCX, mem_index(R8, RSI, 1, M_SLOTS + 8));
    uint64_t gefunden = jmp_feld(u);
    for (uint64_t i = 0; i < suchen.len; i++) flicken_hier(u, suchen.ptr[i]);
    mem::cp_free(suchen);
    CpBuf fehl;
    mem::cp_init(fehl);
    schluessel_finden(u, R10, RAX, key, fehl);
    for (uint64_t i = 0; i < fehl.len; i++) liste_an(u, u.wachen, fehl.ptr[i]);
    mem::cp_free(fehl);
    flicken_hier(u, gefunden);
    mov_rm(u, RDX, m(RCX, P_ATTRS));
    x86::x_test_r_imm(p, W8, RDX, int64_t(val::ATTR_ACCESSOR));
    wache(u, CC_NE);
    if (merk != 0) merk_fuellen(u, merk, b);
    if (u.geteilt) {
        mov_rm(u, RCX, m(RCX, P_VALUE));
    } else {
        // At a site the value goes through RAX, which then holds register d.
        mov_rm(u, RAX, m(RCX, P_VALUE));
        speichere(u, d, RAX);
    }
}

// Prototype hits deeper than this take the general walk only.
constexpr uint32_t PROTO_FEST_TIEFE = 4;

// A prototype hit as slot n recorded it when the code was made (IcSlot.proto_treffer word w7),
// its depth unrolled and its entry at a fixed displacement, proven as proto_treffer proves it:
// register d = the value, which RAX then holds. RAX (the receiver, objekt_kopf done) stays until
// then; anything else jumps to a field added to `fehl`. RCX, RDX, RSI, RDI, R8-R11 are spent.
//
// With `merk` (the site's memo entries, see proto_merk; b the receiver's register) every
// prototype passed becomes watched, and the hit goes into the memo (merk_fuellen).
void proto_fest(JitUnit& u, uint32_t d, uint32_t key, uint32_t w7, CpBuf& fehl, uint64_t merk = 0, uint32_t b = 0) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, fehl, uint32_t(jcc_feld(u, cc))); };
    const uint32_t tiefe = w7 & 15, eintrag = (w7 >> 4) - 1;
    const int32_t disp = int32_t(32 * eintrag);
    mov_rr(u, R10, RAX);
    x86::x_mov_r_imm(p, W64, RSI, int64_t(key));
    for (uint32_t i = 0; i < tiefe; i++) {
        schluessel_fehlt_ruf(u, R10, key, fehl);
        mov_rm(u, R10, m(R10, O_PROTO));
        test_rr(u, R10);
        nein(CC_E);
        if (key != uint32_t(k(K_LENGTH))) {
            prototyp_klasse_weit(u, R10);
            nein(CC_A);
        } else {
            x86::x_test_m_imm(p, W8, m(R10, O_CLS), ~int64_t(val::CLS_FUNCTION));
            nein(CC_NE);
        }
        x86::x_test_m_bits(p, m(R10, O_FLAGS), uint32_t(FLAG_KEIN_IC));
        nein(CC_NE);
        if (merk != 0) x86::alu_m_imm(p, ALU_OR, W32, m(R10, O_FLAGS), int64_t(val::OBJ_WATCHED));
    }
    mov_rm(u, R8, m(R10, O_PROPS));
    test_rr(u, R8);
    nein(CC_E);
    x86::alu_m_imm(p, ALU_CMP, W32, m(R8, M_CAP), int64_t(eintrag));
    nein(CC_BE);
    cmp_mr(u, m(R8, M_SLOTS + disp), RSI);
    nein(CC_NE);
    x86::x_test_m_imm(p, W8, m(R8, M_SLOTS + disp + 8 + P_ATTRS), int64_t(val::ATTR_ACCESSOR));
    nein(CC_NE);
    if (merk != 0) {
        x86::x_lea(p, W64, RCX, m(R8, M_SLOTS + disp + 8));
        merk_fuellen(u, merk, b);
    }
    mov_rm(u, RAX, m(R8, M_SLOTS + disp + 8 + P_VALUE));
    speichere(u, d, RAX);
}

// A prototype hit through the site's memo entries (at merk, MERK_WEGE of them: the receiver's
// prototype, the stamp it was proved under, the holder's Prop; made by merk_fuellen): every
// object from that prototype to the holder is watched, so while the stamp stands the chain is as
// the walk found it, and only the receiver's own lack of the key is left to prove. The entries
// are tried in turn: register d = the value, which RAX then holds, and a jump added to `enden`.
// RAX (the receiver, objekt_kopf done) stays until a hit; anything else (a stale stamp too) jumps
// to a field added to `fehl`, which the walk takes. RCX, RDX, RSI, RDI, R8, R9 and R11 are spent.
static bool merk_direkt(const JitUnit& u, uint64_t merk) { return fest_direkt(u, merk) && fest_direkt(u, merk + MERK_BYTES); }
static Mem merk_wort(const JitUnit& u, uint64_t merk, int32_t off) {
    return merk_direkt(u, merk) ? fest_direkt_mem(u, merk + uint64_t(off)) : m(R8, off);
}

// Entry i's hit for the prototype it matched: its stamp must be the present one (RSI), its
// Prop's value goes into d and RAX. The walk entered a data property, and turning it into an
// accessor is a put on the watched holder, which moves the epoch.
void merk_eintrag(JitUnit& u, uint32_t d, uint64_t merk, int32_t i, CpBuf& fehl) {
    cmp_mr(u, merk_wort(u, merk, MK_E * i + MK_STEMPEL), RSI);
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
    mov_rm(u, RAX, merk_wort(u, merk, MK_E * i + MK_PROP));
    mov_rm(u, RAX, m(RAX, P_VALUE));
    speichere(u, d, RAX);
}

// The receiver in RAX at its version R10D, whose own key bits leave the key open: a probe of its
// table proves the lack, then a hit of the first entry makes the receiver at that version the
// entry's; another prototype goes on at `andere`, the entries' ways, with RCX its prototype and
// RSI the epoch. Misses jump to fields added to `fehl`; a hit ends with register d = the value.
void merk_sonde(JitUnit& u, uint32_t d, uint32_t key, uint64_t merk, uint64_t andere, CpBuf& fehl) {
    const bool direkt = merk_direkt(u, merk);
    schluessel_fehlt(u, RAX, KEIN_REG, key, &fehl, true);
    mov_rm(u, RCX, m(RAX, O_PROTO));
    if (!direkt) x86::x_mov_r_imm(u.code, W64, R8, int64_t(merk));
    merk_epoche(u, RSI);
    cmp_mr(u, merk_wort(u, merk, MK_PROTO), RCX);
    flicken(u, jcc_feld(u, CC_NE), andere);
    mov_mr(u, merk_wort(u, merk, MK_EMPF), RAX);
    mov_mr(u, merk_wort(u, merk, MK_VER), R10);
    merk_eintrag(u, d, merk, 0, fehl);
}

// The hot part: a receiver that never had the key (the usual read) whose prototype is the first
// entry's goes straight through to its hit, taking no jump. Its other ways are merk_kalt's, in a
// cold block: kalt[0] is entered with the key open in the receiver's own key bits, kalt[1] with
// another prototype in RCX and the epoch in RSI. A stale stamp takes the walk, which fills the
// entry afresh.
void proto_merk(JitUnit& u, uint32_t d, uint32_t key, uint64_t merk, CpBuf& fehl, uint32_t (&kalt)[2]) {
    x86::x_test_m_bits(u.code, m(RAX, O_OWN), uint32_t(val::prop_own_bit(key)));
    kalt[0] = uint32_t(jcc_feld(u, CC_NE));
    mov_rm(u, RCX, m(RAX, O_PROTO));
    // The entries at their absolute addresses when the block lies low enough, else through R8.
    if (!merk_direkt(u, merk)) x86::x_mov_r_imm(u.code, W64, R8, int64_t(merk));
    merk_epoche(u, RSI);
    cmp_mr(u, merk_wort(u, merk, MK_PROTO), RCX);
    kalt[1] = uint32_t(jcc_feld(u, CC_NE));
    merk_eintrag(u, d, merk, 0, fehl);
}

// The cold part of proto_merk: the entries past the first, and a receiver whose own key bits
// leave the key open (one of many keys), which would need a probe of its table: the first entry's
// receiver at its version (R10D, which the probe leaves) lacks the key still. Each hit ends in
// heim(); the misses jump to fields added to `fehl`.
template <class F>
void merk_kalt(JitUnit& u, uint32_t d, uint32_t key, uint64_t merk, const uint32_t (&kalt)[2], CpBuf& fehl, F heim) {
    Puf& p = u.code;
    const bool direkt = merk_direkt(u, merk);
    flicken_hier(u, kalt[1]);
    rax_vergessen(u);
    const uint64_t andere = pos(u);
    for (int32_t i = 1; i < int32_t(MERK_WEGE); i++) {
        cmp_mr(u, merk_wort(u, merk, MK_E * i + MK_PROTO), RCX);
        const uint64_t weiter = jcc_feld(u, CC_NE);
        merk_eintrag(u, d, merk, i, fehl);
        heim();
        flicken_hier(u, weiter);
    }
    liste_an(u, fehl, uint32_t(jmp_feld(u)));
    flicken_hier(u, kalt[0]);
    rax_vergessen(u);
    if (!direkt) x86::x_mov_r_imm(p, W64, R8, int64_t(merk));
    mov32_rm(u, R10, m(RAX, O_VER));
    cmp_mr(u, merk_wort(u, merk, MK_EMPF), RAX);
    const uint64_t fremd = jcc_feld(u, CC_NE);
    x86::rm(p, 0x3B, W32, R10, merk_wort(u, merk, MK_VER));  // CMP R10D, [version]
    const uint64_t veraltet = jcc_feld(u, CC_NE);
    merk_epoche(u, RSI);
    cmp_mr(u, merk_wort(u, merk, MK_STEMPEL), RSI);
    const uint64_t alt = jcc_feld(u, CC_NE);
    mov_rm(u, RAX, merk_wort(u, merk, MK_PROP));
    mov_rm(u, RAX, m(RAX, P_VALUE));
    speichere(u, d, RAX);
    heim();
    for (uint64_t f : {fremd, veraltet, alt}) flicken_hier(u, f);
    merk_sonde(u, d, key, merk, andere, fehl);
    heim();
}

}  // namespace

void jit_proto_inline(uint32_t v) { g_proto_inline = v; }
void jit_add_inline(uint32_t v) { g_add_inline = v; }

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

static bool zahl_kalt_geht(const JitUnit& u) {
    const uint64_t i = (u.akt - u.start) / 2;
    const uint32_t art = i < u.xmm_art.len ? u.xmm_art.ptr[i] : 0;
    return art == 0 && !u.xmm_weiter && !u.xmm_fern && u.fern_ein == 0;
}
// The double path of a = b op c (ZAHL_ADD, ZAHL_SUB, ZAHL_MUL) in a cold block, entered through
// the n fields, back to the current offset: the last one with RAX and RCX holding b and c (0: no
// such field), the others where both are loaded again; with `null` (the offset of the product's
// tagging) the first field enters the zero product's sign test ahead of them.
static void zahl_kalt(JitUnit& u, uint32_t art, uint32_t a, uint32_t b, uint32_t c, const uint32_t* felder, uint64_t n,
                      uint64_t null = 0);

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

// RAX, RCX = two values, RDX, RSI = their types (art_von): two numbers by value (NaN unequal to
// itself, -0 equal to 0) and two strings by content jump to ja or nein. With `streng` a number
// or a string beside a value of another type is unequal too; everything else falls through.
// The jumps in zu_texten, taken with two strings in RAX and RCX, go to the strings' compare.
static void zahl_text_gleich(JitUnit& u, bool streng, CpBuf& ja, CpBuf& nein, const CpBuf& zu_texten) {
    Puf& p = u.code;
    auto nach = [&](CpBuf& l, uint32_t cc) { liste_an(u, l, uint32_t(cc == 0xFF ? jmp_feld(u) : jcc_feld(u, cc))); };
    CpBuf weiter;
    mem::cp_init(weiter);
    // Two small integers are equal exactly when their words are.
    mov_rr(u, RDI, RAX);
    x86::alu_rr(p, ALU_AND, W64, RDI, RCX);
    x86::x_test_r_imm(p, W8, RDI, 1);
    uint64_t nicht_beide = jcc_feld(u, CC_E);
    cmp_rr(u, RAX, RCX);
    nach(ja, CC_E);
    nach(nein, 0xFF);
    flicken_hier(u, nicht_beide);
    x86::alu_r_imm(p, ALU_CMP, W64, RDX, int64_t(val::TAG_NUMBER));
    uint64_t kein_n = jcc_feld(u, CC_NE);
    x86::alu_r_imm(p, ALU_CMP, W64, RSI, int64_t(val::TAG_NUMBER));
    nach(streng ? nein : weiter, CC_NE);
    zahl_nach_xmm(u, RAX, 0, false);
    zahl_nach_xmm(u, RCX, 1, false);
    x86::x_ucomisd(p, 0, 1);
    nach(nein, CC_P);
    nach(nein, CC_NE);
    nach(ja, 0xFF);
    flicken_hier(u, kein_n);
    if (streng) {
        x86::alu_r_imm(p, ALU_CMP, W64, RSI, int64_t(val::TAG_NUMBER));
        nach(nein, CC_E);
    }
    x86::alu_r_imm(p, ALU_CMP, W64, RDX, int64_t(val::TAG_STRING));
    uint64_t text1 = jcc_feld(u, CC_E);
    if (streng) {
        x86::alu_r_imm(p, ALU_CMP, W64, RSI, int64_t(val::TAG_STRING));
        nach(nein, CC_E);
    }
    nach(weiter, 0xFF);
    flicken_hier(u, text1);
    cmp_rr(u, RDX, RSI);
    nach(streng ? nein : weiter, CC_NE);
    for (uint64_t i = 0; i < zu_texten.len; i++) flicken_hier(u, zu_texten.ptr[i]);
    cmp_rr(u, RAX, RCX);
    nach(ja, CC_E);
    // Two strings of different lengths, or whose hashes are both made and differ, are unequal
    // without the helper's call.
    mov_rm(u, RDX, m(RAX, S_LEN));
    cmp_mr(u, m(RCX, S_LEN), RDX);
    nach(nein, CC_NE);
    mov_rm(u, RDX, m(RAX, S_HASH));
    test_rr(u, RDX);
    uint64_t ohne_hash1 = jcc_feld(u, CC_E);
    mov_rm(u, RSI, m(RCX, S_HASH));
    test_rr(u, RSI);
    uint64_t ohne_hash2 = jcc_feld(u, CC_E);
    cmp_rr(u, RDX, RSI);
    nach(nein, CC_NE);
    flicken_hier(u, ohne_hash1);
    flicken_hier(u, ohne_hash2);
    mov_rr(u, RDI, RAX);
    mov_rr(u, RSI, RCX);
    ruf_eintrag(u, K_TEXT_GLEICH);
    x86::x_test_rr(p, W32, RAX, RAX);
    nach(nein, CC_E);
    nach(ja, 0xFF);
    for (uint64_t i = 0; i < weiter.len; i++) flicken_hier(u, weiter.ptr[i]);
    mem::cp_free(weiter);
}

// The cases of an equality that the words answer: one word on both sides is equal unless it is a
// number record (NaN is unequal to itself), and two different small integers are unequal. RAX
// and RCX hold the values and stay; the other cases fall through.
void gleich_nach_wort(JitUnit& u, CpBuf& ja, CpBuf& nein) {
    Puf& p = u.code;
    cmp_rr(u, RAX, RCX);
    uint64_t verschieden = jcc_feld(u, CC_NE);
    x86::x_test_r_imm(p, W8, RAX, 1);
    liste_an(u, ja, uint32_t(jcc_feld(u, CC_NE)));
    test_rr(u, RAX);
    liste_an(u, ja, uint32_t(jcc_feld(u, CC_E)));
    mov_rm(u, RDX, m(RAX, O_TAG));
    x86::alu_r_imm(p, ALU_CMP, W64, RDX, int64_t(val::TAG_NUMBER));
    liste_an(u, ja, uint32_t(jcc_feld(u, CC_NE)));
    uint64_t allgemein = jmp_feld(u);
    flicken_hier(u, verschieden);
    mov_rr(u, RDX, RAX);
    x86::alu_rr(p, ALU_AND, W64, RDX, RCX);
    x86::x_test_r_imm(p, W8, RDX, 1);
    liste_an(u, nein, uint32_t(jcc_feld(u, CC_NE)));
    flicken_hier(u, allgemein);
}

void wachen_hier(JitUnit& u, uint64_t wachen);

// An equality site: the cases the words answer inline, the others through the unit's shared
// routine of its kind (EDX 0 the site's guard, 1 equal, 2 unequal).
// The longest string constant an equality tells by its units inline, four at a time.
constexpr uint64_t TEXT_INLINE_MAX = 16;
static void g_gleich(JitUnit& u, bool streng, uint32_t gleich, uint32_t a, uint32_t b, uint32_t c, const Gabel* g) {
    CpBuf ja, nein;
    mem::cp_init(ja);
    mem::cp_init(nein);
    // A small-integer constant on the right whose word is an immediate: the same word is equal, a
    // small integer of another word unequal, only other values load it for the routine.
    uint64_t kw = 0;
    bool ruf = true;  // false when every way has left for ja or nein already
    const auto* kt = u.kt_reg == c + 1 ? reinterpret_cast<const val::JsStr*>(u.kt_wort) : nullptr;
    if (kt != nullptr && kt->len <= uint64_t(INT32_MAX)) {
        // A string constant on the right (a switch's case, a typeof's name): a string of another
        // length is unequal and one of up to TEXT_INLINE_MAX units is told by its units, both
        // inline; a value that is no string is unequal (strict) or takes the general way (loose).
        Puf& p = u.code;
        CpBuf allgemein, zum_ruf;
        mem::cp_init(allgemein);
        mem::cp_init(zum_ruf);
        auto kein_text = [&](uint32_t cc) { liste_an(u, streng ? nein : allgemein, uint32_t(jcc_feld(u, cc))); };
        lade(u, RAX, b);
        satz_pruefen(u, RAX, val::TAG_STRING, kein_text);
        const uint64_t n = kt->len;
        x86::alu_m_imm(p, ALU_CMP, W64, m(RAX, S_LEN), int64_t(n));
        liste_an(u, nein, uint32_t(jcc_feld(u, CC_NE)));
        constexpr int32_t EINH = int32_t(sizeof(val::Units));
        const val::Unit* e = n != 0 && n <= TEXT_INLINE_MAX ? val::units_slots(kt->units) : nullptr;
        if (n == 0) {
            liste_an(u, ja, uint32_t(jmp_feld(u)));
        } else if (e != nullptr) {
            mov_rm(u, RDX, m(RAX, S_UNITS));
            if (n == 1) {
                x86::x_movzx_r_m16(p, RDX, m(RDX, EINH));
                x86::alu_r_imm(p, ALU_CMP, W32, RDX, int64_t(e[0]));
            } else if (n <= 3) {
                x86::x_mov_r_m(p, W32, RSI, m(RDX, EINH));
                x86::alu_r_imm(p, ALU_CMP, W32, RSI, int64_t(int32_t(uint32_t(e[0]) | uint32_t(e[1]) << 16)));
                if (n == 3) {
                    liste_an(u, nein, uint32_t(jcc_feld(u, CC_NE)));
                    x86::x_movzx_r_m16(p, RDX, m(RDX, EINH + 4));
                    x86::alu_r_imm(p, ALU_CMP, W32, RDX, int64_t(e[2]));
                }
            } else {
                // Four units a word, the last word ending with the string (it overlaps the one
                // before when n is no multiple of four): a block holds at least its string's units.
                auto wort = [&](uint64_t i) {
                    return uint64_t(e[i]) | uint64_t(e[i + 1]) << 16 | uint64_t(e[i + 2]) << 32 | uint64_t(e[i + 3]) << 48;
                };
                for (uint64_t i = 0; i + 4 < n; i += 4) {
                    mov_rm(u, RSI, m(RDX, EINH + 2 * int32_t(i)));
                    x86::x_mov_r_imm(p, W64, RDI, int64_t(wort(i)));
                    cmp_rr(u, RSI, RDI);
                    liste_an(u, nein, uint32_t(jcc_feld(u, CC_NE)));
                }
                mov_rm(u, RSI, m(RDX, EINH + 2 * int32_t(n - 4)));
                x86::x_mov_r_imm(p, W64, RDI, int64_t(wort(n - 4)));
                cmp_rr(u, RSI, RDI);
            }
            liste_an(u, ja, uint32_t(jcc_feld(u, CC_E)));
            liste_an(u, nein, uint32_t(jmp_feld(u)));
        } else {
            lade(u, RCX, c);
            cmp_rr(u, RAX, RCX);
            liste_an(u, ja, uint32_t(jcc_feld(u, CC_E)));
            liste_an(u, zum_ruf, uint32_t(jmp_feld(u)));
        }
        for (uint64_t i = 0; i < allgemein.len; i++) flicken_hier(u, allgemein.ptr[i]);
        if (allgemein.len != 0) {
            lade(u, RCX, c);
            gleich_nach_wort(u, ja, nein);
        }
        for (uint64_t i = 0; i < zum_ruf.len; i++) flicken_hier(u, zum_ruf.ptr[i]);
        ruf = allgemein.len != 0 || zum_ruf.len != 0;
        mem::cp_free(allgemein);
        mem::cp_free(zum_ruf);
    } else if (konst_wort(u, c, &kw) && (kw & 1) != 0 && int64_t(kw) >= INT32_MIN && int64_t(kw) <= INT32_MAX) {
        lade(u, RAX, b);
        x86::alu_r_imm(u.code, ALU_CMP, W64, RAX, int64_t(kw));
        liste_an(u, ja, uint32_t(jcc_feld(u, CC_E)));
        x86::x_test_r_imm(u.code, W8, RAX, 1);
        liste_an(u, nein, uint32_t(jcc_feld(u, CC_NE)));
        lade(u, RCX, c);
    } else {
        zwei_laden(u, b, c);
        gleich_nach_wort(u, ja, nein);
    }
    if (ruf) {
        zahl_ruf(u, streng ? ZAHL_STRENG : ZAHL_LOSE);
        x86::alu_r_imm(u.code, ALU_CMP, W32, RDX, 1);
        wache(u, CC_B);
        liste_an(u, ja, uint32_t(jcc_feld(u, CC_E)));
    }
    for (uint64_t i = 0; i < nein.len; i++) flicken_hier(u, nein.ptr[i]);
    // A boolean only the jump reads is not stored (its own code, which reads it, is gone past).
    const bool tot = g != nullptr && g->tot;
    if (!tot) speichere(u, a, gleich ? R15 : R14);
    uint64_t ende = 0;
    if (g != nullptr) gabel_wert(u, *g, gleich == 0);
    else ende = jmp_feld(u);
    for (uint64_t i = 0; i < ja.len; i++) flicken_hier(u, ja.ptr[i]);
    if (!tot) speichere(u, a, gleich ? R14 : R15);
    if (g != nullptr) gabel_wert(u, *g, gleich != 0);
    else flicken_hier(u, ende);
    mem::cp_free(ja);
    mem::cp_free(nein);
}

// The shared routine of strict (streng) or loose equality for the values in RAX and RCX that
// gleich_nach_wort left: two numbers by value and two strings by content; a strict compare of a
// number or a string beside another type is unequal; then words of one word-comparable type,
// and (loose) undefined and null on either side. Everything that converts takes the guard.
static void gleich_routine(JitUnit& u, bool streng) {
    Puf& p = u.code;
    CpBuf ja, nein;
    mem::cp_init(ja);
    mem::cp_init(nein);
    const uint64_t wachen = u.wachen.len;
    auto nach = [&](CpBuf& l, uint32_t cc) { liste_an(u, l, uint32_t(cc == 0xFF ? jmp_feld(u) : jcc_feld(u, cc))); };
    // Two strings, the commonest (a name against a switch's cases), before anything else: the
    // same record is equal, different lengths unequal, the rest goes to the strings' compare.
    CpBuf zu_texten;
    mem::cp_init(zu_texten);
    if (k(K_TEXT_GLEICH) != 0) {
        CpBuf allgemein;
        mem::cp_init(allgemein);
        auto kein_text = [&](uint32_t r, uint32_t t) {
            if (bmi1()) {
                // TZCNT t, r sets CF for the null word and ZF for a small integer (bit 0 set).
                x86::x_tzcnt_rr(p, W64, t, r);
                liste_an(u, allgemein, uint32_t(jcc_feld(u, CC_BE)));
            } else {
                x86::x_test_r_imm(p, W8, r, 1);
                liste_an(u, allgemein, uint32_t(jcc_feld(u, CC_NE)));
                test_rr(u, r);
                liste_an(u, allgemein, uint32_t(jcc_feld(u, CC_E)));
            }
            x86::alu_m_imm(p, ALU_CMP, W64, m(r, O_TAG), int64_t(val::TAG_STRING));
            liste_an(u, allgemein, uint32_t(jcc_feld(u, CC_NE)));
        };
        kein_text(RAX, RDX);
        kein_text(RCX, RSI);
        cmp_rr(u, RAX, RCX);
        const uint64_t selbst = jcc_feld(u, CC_E);
        mov_rm(u, RDX, m(RAX, S_LEN));
        cmp_mr(u, m(RCX, S_LEN), RDX);
        const uint64_t ungleich = jcc_feld(u, CC_NE);
        x86::alu_r_imm(p, ALU_SUB, W64, RSP, 8);
        liste_an(u, zu_texten, uint32_t(jmp_feld(u)));
        flicken_hier(u, selbst);
        x86::x_mov_r_imm(p, W32, RDX, 1);
        x86::x_ret(p);
        flicken_hier(u, ungleich);
        x86::x_mov_r_imm(p, W32, RDX, 2);
        x86::x_ret(p);
        for (uint64_t i = 0; i < allgemein.len; i++) flicken_hier(u, allgemein.ptr[i]);
        mem::cp_free(allgemein);
    }
    x86::alu_r_imm(p, ALU_SUB, W64, RSP, 8);  // the return address unaligned the stack
    art_von(u, RAX, RDX);
    art_von(u, RCX, RSI);
    if (k(K_TEXT_GLEICH) != 0) zahl_text_gleich(u, streng, ja, nein, zu_texten);
    mem::cp_free(zu_texten);
    if (!streng && k(K_TEXT_GLEICH) != 0) {
        // Values of different types: undefined and null inline, the rest through the helper,
        // which answers what converts without running script (2 for the guard).
        cmp_rr(u, RDX, RSI);
        const uint64_t eine_art = jcc_feld(u, CC_E);
        x86::alu_r_imm(p, ALU_CMP, W64, RDX, int64_t(val::TAG_NULL));
        const uint64_t links_leer = jcc_feld(u, CC_BE);
        x86::alu_r_imm(p, ALU_CMP, W64, RSI, int64_t(val::TAG_NULL));
        nach(nein, CC_BE);
        mov_rr(u, RDI, RAX);
        mov_rr(u, RSI, RCX);
        mov_rr(u, RDX, R13);
        ruf_eintrag(u, K_TEXT_GLEICH);
        x86::alu_r_imm(p, ALU_CMP, W32, RAX, 1);
        nach(ja, CC_E);
        nach(nein, CC_B);
        wache_jmp(u);
        flicken_hier(u, links_leer);
        x86::alu_r_imm(p, ALU_CMP, W64, RSI, int64_t(val::TAG_NULL));
        nach(ja, CC_BE);
        nach(nein, 0xFF);
        flicken_hier(u, eine_art);
    }
    wortvergleichbar(u, RAX, RDX);
    wortvergleichbar(u, RCX, RSI);
    cmp_rr(u, RAX, RCX);
    nach(ja, CC_E);
    cmp_rr(u, RDX, RSI);
    if (streng) {
        nach(nein, CC_NE);
        x86::alu_r_imm(p, ALU_CMP, W64, RDX, int64_t(val::TAG_UNDEFINED));
        nach(ja, CC_E);
        x86::alu_r_imm(p, ALU_CMP, W64, RDX, int64_t(val::TAG_NULL));
        nach(ja, CC_E);
        x86::alu_r_imm(p, ALU_CMP, W64, RDX, int64_t(val::TAG_BOOL));
        wache(u, CC_E);
        nach(nein, 0xFF);
    } else {
        uint64_t andere = jcc_feld(u, CC_NE);
        // One type, different words: undefined and null are single values; two booleans may be
        // of different realms.
        x86::alu_r_imm(p, ALU_CMP, W64, RDX, int64_t(val::TAG_NULL));
        nach(ja, CC_BE);
        x86::alu_r_imm(p, ALU_CMP, W64, RDX, int64_t(val::TAG_BOOL));
        wache(u, CC_E);
        nach(nein, 0xFF);
        flicken_hier(u, andere);
        x86::alu_r_imm(p, ALU_CMP, W64, RDX, int64_t(val::TAG_NULL));
        uint64_t links_leer = jcc_feld(u, CC_BE);
        x86::alu_r_imm(p, ALU_CMP, W64, RSI, int64_t(val::TAG_NULL));
        nach(nein, CC_BE);  // only the right side is undefined or null
        wache_jmp(u);
        flicken_hier(u, links_leer);
        x86::alu_r_imm(p, ALU_CMP, W64, RSI, int64_t(val::TAG_NULL));
        nach(ja, CC_BE);
        nach(nein, 0xFF);
    }
    for (uint64_t i = 0; i < ja.len; i++) flicken_hier(u, ja.ptr[i]);
    x86::alu_r_imm(p, ALU_ADD, W64, RSP, 8);
    x86::x_mov_r_imm(p, W32, RDX, 1);
    x86::x_ret(p);
    for (uint64_t i = 0; i < nein.len; i++) flicken_hier(u, nein.ptr[i]);
    x86::alu_r_imm(p, ALU_ADD, W64, RSP, 8);
    x86::x_mov_r_imm(p, W32, RDX, 2);
    x86::x_ret(p);
    wachen_hier(u, wachen);
    x86::alu_r_imm(p, ALU_ADD, W64, RSP, 8);
    x86::alu_rr(p, ALU_XOR, W32, RDX, RDX);
    x86::x_ret(p);
    mem::cp_free(ja);
    mem::cp_free(nein);
}

void g_streng(JitUnit& u, uint32_t gleich, uint32_t a, uint32_t b, uint32_t c, const Gabel* g) {
    g_gleich(u, true, gleich, a, b, c, g);
}

// b == c or b != c (ECMA-262 §7.2.14) where no conversion is needed: equal words, two values of
// one word-comparable type, and undefined or null on either side. Everything that converts
// (numbers against strings, objects against primitives, booleans) takes the slow path.
void g_lose(JitUnit& u, uint32_t gleich, uint32_t a, uint32_t b, uint32_t c, const Gabel* g) {
    g_gleich(u, false, gleich, a, b, c, g);
}

// !b: the two booleans by word; small integers, objects, undefined, null, strings and number
// records inline as the branches take them; anything else through ToBoolean, which has no
// effects.
void g_nicht(JitUnit& u, uint32_t a, uint32_t b) {
    CpBuf wahr, falsch;  // fields of the jumps taken when b is true, when it is false
    mem::cp_init(wahr);
    mem::cp_init(falsch);
    auto nach = [&](CpBuf& l, uint32_t cc) { liste_an(u, l, uint32_t(cc == 0xFF ? jmp_feld(u) : jcc_feld(u, cc))); };
    lade(u, RAX, b);
    cmp_rr(u, RAX, R14);
    nach(wahr, CC_E);
    cmp_rr(u, RAX, R15);
    nach(falsch, CC_E);
    wahr_ruf(u);
    nach(wahr, CC_NE);
    for (uint64_t i = 0; i < falsch.len; i++) flicken_hier(u, falsch.ptr[i]);
    speichere(u, a, R14);
    uint64_t ende = jmp_feld(u);
    for (uint64_t i = 0; i < wahr.len; i++) flicken_hier(u, wahr.ptr[i]);
    speichere(u, a, R15);
    flicken_hier(u, ende);
    mem::cp_free(wahr);
    mem::cp_free(falsch);
}

// -b of a number: a small integer but 0 and the most negative one stays one; 0 gives -0, and a
// number record's negation, as any double result is answered.
void g_minus(JitUnit& u, uint32_t a, uint32_t b) {
    Puf& p = u.code;
    lade(u, RAX, b);
    x86::x_test_r_imm(p, W8, RAX, 1);
    uint64_t rec = jcc_feld(u, CC_E);
    x86::shift_r_imm(p, EXT_SAR, W64, RAX, 1);
    const uint64_t null = jcc_feld(u, CC_E);
    x86::x_neg_r(p, W64, RAX);
    uint64_t raus = smi_zurueck_oder(u, a);
    liste_an(u, u.wachen, uint32_t(raus));
    uint64_t ende = jmp_feld(u);
    // The bits of +0 in RSI: RAX holds 0 here.
    flicken_hier(u, null);
    mov_rr(u, RSI, RAX);
    const uint64_t zeichen = jmp_feld(u);
    flicken_hier(u, rec);
    zahl_nach_xmm(u, RAX, 0);
    x86::x_movq_r_x(p, RSI, 0);
    flicken_hier(u, zeichen);
    konst_op(u, uint64_t(1) << 63, [&](const Mem& x) { x86::alu_r_m(p, ALU_XOR, W64, RSI, x); });
    x86::x_movq_x_r(p, 0, RSI);
    zahl_zurueck(u, a);
    flicken_hier(u, ende);
}

// +b of a number: a small integer is its own answer; a number record's double is answered as any
// double result is. Everything else converts on the slow path.
void g_plus(JitUnit& u, uint32_t a, uint32_t b) {
    lade(u, RAX, b);
    if (smi_bekannt(u, b)) {
        if (a != b) speichere(u, a, RAX);
        return;
    }
    x86::x_test_r_imm(u.code, W8, RAX, 1);
    const uint64_t rec = jcc_feld(u, CC_E);
    if (a != b) speichere(u, a, RAX);
    const uint64_t ende = jmp_feld(u);
    flicken_hier(u, rec);
    satz_nach_xmm(u, RAX, RDX, RCX, 0);
    zahl_zurueck(u, a);
    flicken_hier(u, ende);
}

// ~b of a number: ToInt32 of a small integer or a number record (zu_int32), complemented; the
// rest (NaN, infinities, huge magnitudes, BigInts, objects) on the slow path.
void g_bitnot(JitUnit& u, uint32_t a, uint32_t b) {
    zu_int32(u, RAX, b);
    x86::x_not_r(u.code, W32, RAX);
    x86::x_movsxd_rr(u.code, RAX, RAX);
    x86::x_lea(u.code, W64, RAX, x86::mem_index(RAX, RAX, 1, 1));  // the tag: 2n + 1
    speichere(u, a, RAX);
}

// typeof b: the index of its text by tag, for objects by class (a proxy asks the slow path), then
// the realm's shared string for it; a text not made yet is a guard.
// The index of typeof b's text into EDX, every value it cannot answer a guard.
static void typeof_index(JitUnit& u, uint32_t b) {
    Puf& p = u.code;
    constexpr uint64_t KLASSEN_FN = uint64_t(1) << val::CLS_FUNCTION | uint64_t(1) << val::CLS_NATIVE |
                                    uint64_t(1) << val::CLS_BOUND | uint64_t(1) << val::CLS_CLASS;
    static_assert(val::CLS_PROXY < 32 && val::CLS_CLASS < 32, "the callable classes fit a 32-bit mask");
    // The text of each tag up to TAG_BIGINT, four bits each (objects are answered apart).
    constexpr uint64_t TEXT_NACH_TAG =
        uint64_t(val::STR_TEXT_UNDEFINED) << (4 * val::TAG_UNDEFINED) | uint64_t(val::STR_TEXT_OBJECT) << (4 * val::TAG_NULL) |
        uint64_t(val::STR_TEXT_BOOLEAN) << (4 * val::TAG_BOOL) | uint64_t(val::STR_TEXT_NUMBER) << (4 * val::TAG_NUMBER) |
        uint64_t(val::STR_TEXT_STRING) << (4 * val::TAG_STRING) | uint64_t(val::STR_TEXT_SYMBOL) << (4 * val::TAG_SYMBOL) |
        uint64_t(val::STR_TEXT_UNDEFINED) << (4 * val::TAG_GAP) | uint64_t(val::STR_TEXT_BIGINT) << (4 * val::TAG_BIGINT);
    static_assert(val::TAG_BIGINT == 8 && val::STR_TEXT_COUNT <= 16, "tags and texts fit the nibble table");
    CpBuf fertig;  // jumps with the text's index in EDX
    mem::cp_init(fertig);
    auto nach = [&](uint32_t cc) { liste_an(u, fertig, uint32_t(cc == 0xFF ? jmp_feld(u) : jcc_feld(u, cc))); };
    lade(u, RAX, b);
    x86::x_mov_r_imm(p, W32, RDX, val::STR_TEXT_NUMBER);
    x86::x_test_r_imm(p, W8, RAX, 1);
    nach(CC_NE);
    x86::x_mov_r_imm(p, W32, RDX, val::STR_TEXT_UNDEFINED);
    test_rr(u, RAX);
    nach(CC_E);
    mov_rm(u, RCX, m(RAX, O_TAG));
    x86::alu_r_imm(p, ALU_CMP, W64, RCX, int64_t(val::TAG_OBJECT));
    const uint64_t kein_objekt = jcc_feld(u, CC_NE);
    x86::x_movzx_r_m8(p, RCX, m(RAX, O_CLS));
    x86::alu_r_imm(p, ALU_CMP, W32, RCX, int64_t(val::CLS_PROXY));
    wache(u, CC_E);
    x86::x_mov_r_imm(p, W32, RDX, val::STR_TEXT_OBJECT);
    x86::alu_r_imm(p, ALU_CMP, W32, RCX, 31);
    nach(CC_A);
    x86::x_mov_r_imm(p, W32, RSI, int64_t(KLASSEN_FN));
    x86::x_shift_cl(p, EXT_SHR, W32, RSI);
    x86::x_test_r_imm(p, W8, RSI, 1);
    nach(CC_E);
    x86::x_mov_r_imm(p, W32, RDX, val::STR_TEXT_FUNCTION);
    nach(0xFF);
    flicken_hier(u, kein_objekt);
    x86::alu_r_imm(p, ALU_CMP, W64, RCX, int64_t(val::TAG_BIGINT));
    wache(u, CC_A);
    x86::shift_r_imm(p, EXT_SHL, W32, RCX, 2);
    x86::x_mov_r_imm(p, W64, RDX, int64_t(TEXT_NACH_TAG));
    x86::x_shift_cl(p, EXT_SHR, W64, RDX);
    x86::alu_r_imm(p, ALU_AND, W32, RDX, 15);
    for (uint64_t i = 0; i < fertig.len; i++) flicken_hier(u, fertig.ptr[i]);
    mem::cp_free(fertig);
}

// The realm's shared string of the text index in EDX into register a: element STR_UNIT_CACHE +
// index of its vector, a guard while not made.
static void typeof_text_speichern(JitUnit& u, uint32_t a) {
    Puf& p = u.code;
    mov_rm(u, RSI, m(R13, int32_t(offsetof(val::Realm, small_strs))));
    test_rr(u, RSI);
    wache(u, CC_E);
    x86::alu_r_imm(p, ALU_ADD, W32, RDX, int64_t(val::STR_UNIT_CACHE));
    x86::x_cmp_r_m(p, W32, RDX, m(RSI, V_LEN));
    wache(u, CC_AE);
    mov32_rm(u, RCX, m(RSI, V_HEAD));
    x86::alu_rr(p, ALU_ADD, W64, RCX, RDX);
    mov_rm(u, RSI, m(RSI, V_DATA));
    mov_rm(u, RAX, mi(RSI, RCX, 0));
    test_rr(u, RAX);
    wache(u, CC_E);
    speichere(u, a, RAX);
}

void g_typeof(JitUnit& u, uint32_t a, uint32_t b) {
    typeof_index(u, b);
    typeof_text_speichern(u, a);
}

// The index of the typeof text that constant ki spells, -1 for a string no typeof answers, -2
// when the constant is not a string.
static int32_t typeof_text_von(const JitUnit& u, uint32_t ki) {
    const auto* kv = reinterpret_cast<const gc::GcVec*>(u.konstanten);
    if (kv == nullptr || ki >= gc::vec_len(kv)) return -2;
    const uint64_t kw = gc::vec_get(kv, ki);
    if (!val::tag_is(kw, val::TAG_STRING)) return -2;
    const auto* ks = reinterpret_cast<const val::JsStr*>(kw);
    static const char* const TEXTE[val::STR_TEXT_COUNT] = {"undefined", "null",   "true",   "false",  "object",  "boolean",
                                                           "number",    "bigint", "string", "symbol", "function"};
    static_assert(val::STR_TEXT_FUNCTION == 10 && val::STR_TEXT_NUMBER == 6 && val::STR_TEXT_STRING == 8,
                  "the texts in their index order");
    int32_t text = -1;
    const val::Unit* e = val::str_base(ks);
    for (uint32_t t = 0; t < val::STR_TEXT_COUNT && text < 0; t++) {
        const uint64_t n = __builtin_strlen(TEXTE[t]);
        if (ks->len != n || (n != 0 && e == nullptr)) continue;
        uint64_t i = 0;
        while (i < n && e[i] == val::Unit(uint8_t(TEXTE[t][i]))) i++;
        if (i == n) text = int32_t(t);
    }
    return text;
}

// The compare's boolean into register d: the text index in EDI against `text` (-1: unequal to
// every answer).
static void typeof_vergleich_speichern(JitUnit& u, uint32_t d, int32_t text, bool gleich) {
    if (text < 0) {
        speichere(u, d, gleich ? R15 : R14);
        return;
    }
    x86::alu_r_imm(u.code, ALU_CMP, W32, RDI, text);
    mov_rr(u, RAX, gleich ? R15 : R14);
    x86::x_cmov_rr(u.code, CC_E, W64, RAX, gleich ? R14 : R15);
    speichere(u, d, RAX);
}

// The equality (==, !=, === or !==) at v of registers a and c, either side: its destination and
// whether it asks for equality; false when the instruction at v is not that.
static bool typeof_gleichheit(const JitUnit& u, uint64_t v, uint32_t a, uint32_t c, uint32_t* d, bool* gleich) {
    if (v + 2 > u.end || v + 1 >= u.bc_worte_len) return false;
    const uint32_t wv = u.bc_worte[v], imm = u.bc_worte[v + 1];
    const uint32_t l = (wv >> 16) & 255, r = wv >> 24;
    if ((wv & 255) != bc::OP_BIN || imm < 15 || imm > 18) return false;
    if (!((l == a && r == c) || (l == c && r == a))) return false;
    *d = (wv >> 8) & 255;
    *gleich = imm == 15 || imm == 17;
    return true;
}

// typeof b into a at `at`, then `ldk c` and an equality (==, !=, === or !==) of a and c: when c's
// constant is a string, both are strings and the compare is one of the text's index, known at
// translation (a constant no typeof text spells is unequal to every answer). The three run
// here, then the code goes on behind the compare; the guards are the typeof's, whose slow path
// goes on at the ldk. False when the instructions are not that pair.
bool g_typeof_vergleich(JitUnit& u, uint64_t at, uint32_t a, uint32_t b) {
    const uint64_t j = at + 2, v = at + 4;
    if (v + 2 > u.end || v + 1 >= u.bc_worte_len) return false;
    const uint32_t wk = u.bc_worte[j];
    const uint32_t c = (wk >> 8) & 255;
    uint32_t d = 0;
    bool gleich = false;
    if ((wk & 255) != bc::OP_LDK || c == a || !typeof_gleichheit(u, v, a, c, &d, &gleich)) return false;
    const uint32_t ki = u.bc_worte[j + 1];
    const int32_t text = typeof_text_von(u, ki);
    if (text == -2) return false;
    typeof_index(u, b);
    // EDX survives the text's load only in RDI.
    mov_rr(u, RDI, RDX);
    typeof_text_speichern(u, a);
    g_ldk(u, c, ki);
    typeof_vergleich_speichern(u, d, text, gleich);
    sprung_bc(u, 0, v + 2, true);
    return true;
}

// `ldk c` at `at`, then typeof b into a and an equality of a and c, the constant on the left as
// in "lit" === typeof b: the three as g_typeof_vergleich runs them. The load's guards take its
// slow path, which comes back to the typeof here; the typeof's go on at its own instruction,
// whose code runs it (and its slow path) as if the load had fallen through. False (nothing
// emitted) when the instructions are not that pair.
bool g_ldk_typeof_vergleich(JitUnit& u, uint64_t at, uint32_t c, uint32_t ki) {
    const uint64_t t = at + 2, v = at + 4;
    if (v + 2 > u.end || v + 1 >= u.bc_worte_len || u.wachen.len != 0) return false;
    const uint32_t wt = u.bc_worte[t];
    const uint32_t a = (wt >> 8) & 255, b = (wt >> 16) & 255;
    uint32_t d = 0;
    bool gleich = false;
    if ((wt & 255) != bc::OP_UN || u.bc_worte[t + 1] != bc::UN_TYPEOF || a == c ||
        !typeof_gleichheit(u, v, a, c, &d, &gleich))
        return false;
    const int32_t text = typeof_text_von(u, ki);
    if (text == -2) return false;
    g_ldk(u, c, ki);
    // The load's own guards: its slow path, back here.
    langsam(u, u.bc_worte[at], ki, t);
    typeof_index(u, b);
    mov_rr(u, RDI, RDX);
    typeof_text_speichern(u, a);
    typeof_vergleich_speichern(u, d, text, gleich);
    sprung_bc(u, 0, v + 2, true);
    // The guards: to the typeof's own code.
    for (uint64_t i = 0; i < u.wachen.len; i++) flicken_hier(u, u.wachen.ptr[i]);
    u.wachen.len = 0;
    sprung_bc(u, 0, t, true);
    return true;
}

void g_toprim(JitUnit& u, uint32_t a, uint32_t b) {
    // A small integer or a number record known here is primitive already.
    if (smi_bekannt(u, b) || zahl_bekannt(u, b)) {
        if (a != b) {
            lade(u, RAX, b);
            speichere(u, a, RAX);
        }
        return;
    }
    lade(u, RAX, b);
    x86::x_test_r_imm(u.code, W8, RAX, 1);
    uint64_t s1 = jcc_feld(u, CC_NE);
    test_rr(u, RAX);
    uint64_t s2 = jcc_feld(u, CC_E);
    mov_rm(u, RCX, m(RAX, O_TAG));
    x86::alu_r_imm(u.code, ALU_CMP, W64, RCX, int64_t(val::TAG_OBJECT));
    wache(u, CC_E);
    flicken_hier(u, s1);
    flicken_hier(u, s2);
    if (a != b) speichere(u, a, RAX);
}

void g_resv(JitUnit& u, uint32_t a, uint32_t b) {
    lade(u, RAX, b);
    x86::x_test_r_imm(u.code, W8, RAX, 1);
    uint64_t st = jcc_feld(u, CC_NE);
    test_rr(u, RAX);
    uint64_t skip1 = jcc_feld(u, CC_E);
    mov_rm(u, RCX, m(RAX, O_TAG));
    test_rr(u, RCX);
    uint64_t skip2 = jcc_feld(u, CC_E);
    x86::alu_r_imm(u.code, ALU_CMP, W64, RCX, int64_t(val::TAG_GAP));
    uint64_t skip3 = jcc_feld(u, CC_E);
    flicken_hier(u, st);
    speichere(u, a, RAX);
    for (uint64_t f : {skip1, skip2, skip3}) flicken_hier(u, f);
}

// The realm's constant pool only grows and is the realm's own root, so a constant it held when
// the code was made stays there, alive, for as long as the code can run: its word is an
// immediate, a record's address as well as a small integer.
static uint64_t konst_wort(const JitUnit& u, uint32_t i) {
    const auto* kv = reinterpret_cast<const gc::GcVec*>(u.konstanten);
    return kv != nullptr && i < gc::vec_len(kv) ? gc::vec_get(kv, i) : 0;
}

void g_ldk(JitUnit& u, uint32_t a, uint32_t i) {
    if (const uint64_t v = konst_wort(u, i); v != 0) {
        x86::x_mov_r_imm(u.code, W64, RAX, int64_t(v));
        speichere(u, a, RAX);
        return;
    }
    vektor_element(u, feld(R13, K_R_KONST), i, RAX, RAX, RCX);
    speichere(u, a, RAX);
}

// A call of one of the unit's shared routines, its field noted in liste for the routine's address.
void routine_rufen(JitUnit& u, CpBuf& liste) {
    const uint8_t ruf[5] = {0xE8, 0, 0, 0, 0};
    x86::puf_bytes(u.code, ruf, 5);
    liste_an(u, liste, uint32_t(pos(u) - 4));
}

// A property read answered by the shared property routine at one of its entries (liste): RAX the
// receiver; the value into a through RAX, which then holds register a, or the site's guard.
void proto_ruf(JitUnit& u, uint32_t a, uint32_t key, uint32_t slot, CpBuf& liste) {
    x86::x_mov_r_imm(u.code, W32, R9, int64_t(key));
    x86::x_mov_r_imm(u.code, W32, R10, int64_t(slot));
    x86::x_mov_r_imm(u.code, W64, R11, int64_t(heim_mix(key)));
    routine_rufen(u, liste);
    x86::x_test_rr(u.code, W32, RDX, RDX);
    wache(u, CC_E);
    mov_rr(u, RAX, RCX);
    speichere(u, a, RAX);
}

// A data property's value at basis + disp (the Prop) into register a; an accessor is a guard.
// The value goes through RAX, which then holds register a: an instruction behind that reads it
// first (a chain of reads, a call of the read method) needs no load. RCX stays the basis.
static void getp_wert(JitUnit& u, uint32_t a, uint32_t basis, int32_t disp) {
    x86::x_test_m_imm(u.code, W8, m(basis, disp + P_ATTRS), int64_t(val::ATTR_ACCESSOR));
    wache(u, CC_NE);
    mov_rm(u, RAX, m(basis, disp + P_VALUE));
    speichere(u, a, RAX);
}

// A property read whose receiver (RAX) has nothing cached in its own table: the prototype hit,
// value into register a or a guard. merk is the site's memo (0 none).
static void getp_leer(JitUnit& u, uint32_t a, uint32_t b, uint32_t key, uint32_t slot, uint64_t merk) {
    const uint32_t w7 = ic_jetzt(u, slot, 7);
    if (g_proto_inline && w7 >= 16 && merk != 0) {
        // The slot held a prototype hit when the code was made: the walk that fills the site's
        // memo is the unit's shared routine, with the memo in R8.
        x86::x_mov_r_imm(u.code, W64, R8, int64_t(merk));
        proto_ruf(u, a, key, slot, u.proto_merk_rufe);
    } else if (g_proto_inline && w7 >= 16) {
        proto_treffer(u, a, key, slot, 0, b);
    } else if (g_proto_inline) {
        // The general walk is the unit's shared routine: RAX the receiver, R9D the key, R10D the
        // slot, R11 the key's home-slot mix; EDX 1 and RCX the value, or EDX 0 for the guard.
        proto_ruf(u, a, key, slot, u.proto_rufe);
    } else {
        // Nothing cached for the receiver: the executor's prototype walk answers the holder's Prop.
        ic_basis(u);
        mov32_rm(u, RSI, m(RDX, ic_off(slot, 7)));
        x86::x_test_rr(u.code, W32, RSI, RSI);
        wache(u, CC_E);
        mov_rr(u, RDI, RAX);
        x86::x_mov_r_imm(u.code, W64, RDX, int64_t(key));
        ruf_eintrag(u, K_PROTO);
        test_rr(u, RAX);
        wache(u, CC_E);
        mov_rm(u, RCX, m(RAX, P_VALUE));
        speichere(u, a, RCX);
    }
}

// ---- Cold blocks
//
// Code a fast path enters only on a miss is emitted after the body (kalt_bloecke), so that the
// hot line falls through to the next instruction. A record in u.kalt_liste: the kind, the number
// n of entry fields, the n fields, the code offset to go back to, the index of the instruction's
// slow-path stub (which takes the block's guards), the instruction's position, and KALT_WERTE
// words the kind reads.
constexpr uint32_t KALT_GETP_SONDE = 1;  // the own probe at the slot's platz, then getp_leer
constexpr uint32_t KALT_GETP_LEER = 2;   // getp_leer
constexpr uint32_t KALT_NAME_RUF = 3;    // the shared name-read routine
constexpr uint32_t KALT_SETP_RUF = 4;    // the barrier's call path of a property write, RCX the table
constexpr uint32_t KALT_SETP_SONDE = 5;  // the own probe at the slot's platz, then the write
constexpr uint32_t KALT_SETP_ATTR = 6;   // the full attribute test of a write's Prop
// An element access's typed-array part: w[0] the value's register; a read's w[1] its double
// waits in the frame, w[2] (a store's w[1]) the index's tag still to test. A store's w[2] 1: its
// append past the dense storage instead (RAX the array, RCX the index, RDX the storage).
constexpr uint32_t KALT_GETI_TA = 7;
constexpr uint32_t KALT_SETI_TA = 8;
constexpr uint32_t KALT_TA_LAENGE = 9;   // a typed array's length whose record did not hold
constexpr uint32_t KALT_NAME_WEG = 10;   // a local read's way memo (w[3] the slot, w[4] the memo), then the routine
// A global read's cell refill (w[4] the cell's read; w[5] 1 + the memo's offset in the unit's name
// memos when the site's cell test read it without RDI), then the routine.
constexpr uint32_t KALT_NAME_ZELLE = 11;
// A sum's, difference's or product's double path (w[0] its ZAHL_*, w[1] .. w[3] a, b and c; w[4]
// the offset of a product's tagging, whose zero product's sign test the first field enters). The
// last field comes with RAX and RCX holding b and c, the others load them.
constexpr uint32_t KALT_ZAHL = 12;
// A built-in function's own data property at the platz w[3] the executor's own probe found it in
// (String.fromCharCode), entered from the class test with RAX the receiver; then the stub.
constexpr uint32_t KALT_GETP_NATIV = 13;
// A string's method: String.prototype's data property at the platz w[3] (charCodeAt), entered
// from the object test with RAX the reference; then the stub.
constexpr uint32_t KALT_GETP_TEXT = 14;
// A global read's form from inside a function with an environment of its own (w[3] the slot's
// word 7, w[4] a lexical binding's slot or NAME_KEIN_SLOT, w[5] 1 + the memo's index, its bit 31
// the way memo's form), entered from the global environment test with RAX the site's
// environment; then the routine.
constexpr uint32_t KALT_NAME_INNEN = 15;
// An allocation's guards (w[0] .. w[3] the two classes' records, the second 0 for none): their
// taken words refilled by the helper, then the instruction from its start; the stub otherwise.
constexpr uint32_t KALT_ZELLEN = 17;
// A prototype read whose memo (w[4] 1 + its index) missed: the walk at the depth and entry of
// w[5] (the slot's word 7), which refills the memo, then the own probe and getp_leer as
// KALT_GETP_SONDE. Entered with RAX the receiver. Its first two fields enter merk_kalt
// before, whose misses take the walk.
constexpr uint32_t KALT_GETP_PROTO = 18;
// merk_kalt of a site that had not run, entered through its two fields; its misses go to the
// offset w[5] in the site's code.
constexpr uint32_t KALT_MERK_WEGE = 19;
// The object in RAX, whose own key bits leave the key w[0] open, has no own entry for it (no
// map, an empty one, or a probe from the key's home slot that meets an empty slot first); back
// where it was entered from. RDX, RSI, RDI, R8, R9 and R11 are spent.
constexpr uint32_t KALT_OHNE_SCHLUESSEL = 20;

// The data property of obj's own table at the platz w[3] with key w[2], into w[0]; the guards
// leave for the stub. RCX and RDX are spent.
static void eigen_am_platz(JitUnit& u, uint32_t obj, const uint32_t* w) {
    const uint32_t platz = w[3];
    mov_rm(u, RCX, m(obj, O_PROPS));
    test_rr(u, RCX);
    wache(u, CC_E);
    if (platz - 1 >= val::PROP_MAP_FIRST) {
        x86::alu_m_imm(u.code, ALU_CMP, W32, m(RCX, M_CAP), int64_t(platz - 1));
        wache(u, CC_BE);
    }
    const int32_t d = M_SLOTS + int32_t(32 * (platz - 1));
    schluessel_cmp(u, m(RCX, d), w[2], RDX);
    wache(u, CC_NE);
    getp_wert(u, w[0], RCX, d + 8);
}

// The record of a cold block entered through the fields in felder, for the instruction being
// translated, whose slow-path stub is registered next; it goes back to the current offset.
static void kalt_merken(JitUnit& u, uint32_t art, const uint32_t* felder, uint64_t n,
                        const uint32_t (&werte)[KALT_WERTE]) {
    liste_an(u, u.kalt_liste, art);
    liste_an(u, u.kalt_liste, uint32_t(n));
    for (uint64_t i = 0; i < n; i++) liste_an(u, u.kalt_liste, felder[i]);
    liste_an(u, u.kalt_liste, uint32_t(pos(u)));
    liste_an(u, u.kalt_liste, uint32_t(u.stubs.len / STUB_WORTE));
    liste_an(u, u.kalt_liste, uint32_t(u.akt));
    for (uint32_t v : werte) liste_an(u, u.kalt_liste, v);
}

static void zahl_kalt(JitUnit& u, uint32_t art, uint32_t a, uint32_t b, uint32_t c, const uint32_t* felder, uint64_t n,
                      uint64_t null) {
    const uint32_t werte[KALT_WERTE] = {art, a, b, c, uint32_t(null)};
    kalt_merken(u, KALT_ZAHL, felder, n, werte);
}

bool kalt_zahl_zurueck(JitUnit& u, uint64_t von, uint64_t zurueck, uint64_t neu) {
    for (uint64_t i = von; i < u.kalt_liste.len;) {
        uint32_t* r = u.kalt_liste.ptr + i;
        if (i + 2 > u.kalt_liste.len || i + 5 + r[1] + KALT_WERTE > u.kalt_liste.len) return false;
        if (r[0] != KALT_ZAHL || r[2 + r[1]] != zurueck) return false;
        if (neu != 0) r[2 + r[1]] = uint32_t(neu);
        i += 5 + r[1] + KALT_WERTE;
    }
    return true;
}

bool kalt_zahl_leser(JitUnit& u, uint64_t von, uint64_t code, uint32_t t1) {
    for (uint64_t i = von; i < u.kalt_liste.len;) {
        const uint32_t* r = u.kalt_liste.ptr + i;
        if (i + 2 > u.kalt_liste.len || i + 5 + r[1] + KALT_WERTE > u.kalt_liste.len || r[0] != KALT_ZAHL) return false;
        for (uint32_t f = 0; f < r[1]; f++)
            if (r[2 + f] != 0 && (r[2 + f] == KALT_MARKE || !rax_bleibt(u, code, r[2 + f]))) return false;
        i += 5 + r[1] + KALT_WERTE;
    }
    for (uint64_t i = von; i < u.kalt_liste.len; i += 5 + u.kalt_liste.ptr[i + 1] + KALT_WERTE) {
        liste_an(u, u.weg_stubs, WEG_KALT | uint32_t(i));
        liste_an(u, u.weg_stubs, t1);
    }
    return true;
}

void zellen_kalt(JitUnit& u, uint64_t wachen_vor, uint64_t anfang, uint64_t a, uint64_t b) {
    if (a == 0 || k(K_ZELLEN) == 0 || u.wachen.len <= wachen_vor) return;
    const uint32_t werte[KALT_WERTE] = {uint32_t(a), uint32_t(a >> 32), uint32_t(b), uint32_t(b >> 32)};
    const uint64_t n = u.wachen.len - wachen_vor;
    const uint64_t r = u.kalt_liste.len;
    kalt_merken(u, KALT_ZELLEN, u.wachen.ptr + wachen_vor, n, werte);
    u.kalt_liste.ptr[r + 2 + n] = uint32_t(anfang);
    u.wachen.len = wachen_vor;
}

void getp_kalt_hinter(JitUnit& u, uint64_t kalt_vor) {
    for (uint64_t i = kalt_vor; i + 2 <= u.kalt_liste.len;) {
        uint32_t* r = u.kalt_liste.ptr + i;
        const uint32_t n = r[1];
        if (i + 5 + n + KALT_WERTE > u.kalt_liste.len) break;
        if (r[0] == KALT_GETP_NATIV || r[0] == KALT_GETP_TEXT) r[2 + n] = uint32_t(pos(u));
        i += 5 + n + KALT_WERTE;
    }
}

void strecke_beweisen(JitUnit& u, uint32_t b, uint32_t groesse, CpBuf& nein) {
    lade(u, RAX, b);
    satz_pruefen(u, RAX, val::TAG_OBJECT, [&](uint32_t cc) { liste_an(u, nein, uint32_t(jcc_feld(u, cc))); });
    klasse_pruefen(u, &nein);
    mov_rm(u, RCX, m(RAX, O_PROPS));
    test_rr(u, RCX);
    liste_an(u, nein, uint32_t(jcc_feld(u, CC_E)));
    if (groesse != 0 && groesse - 1 >= val::PROP_MAP_FIRST) {
        x86::alu_m_imm(u.code, ALU_CMP, W32, m(RCX, M_CAP), int64_t(groesse - 1));
        liste_an(u, nein, uint32_t(jcc_feld(u, CC_BE)));
    }
}

uint32_t setp_kandidat(const JitUnit& u, uint64_t at) {
    if (u.bc == nullptr || at + 1 >= u.bc_worte_len || k(K_GC_STATUS) == 0) return 0;
    if ((u.bc_worte[at] & 255) != bc::OP_SETP) return 0;
    const uint32_t slot = ic_von(u.bc, at), fest = ic_jetzt(u, slot, 6);
    return slot != 0 && fest != 0 && fest <= PLATZ_FEST_MAX ? fest : 0;
}

uint32_t beleg_kandidat(const JitUnit& u, uint64_t at) {
    if (u.bc == nullptr || at + 1 >= u.bc_worte_len || k(K_PROTO) == 0) return 0;
    const uint32_t w = u.bc_worte[at], imm = u.bc_worte[at + 1];
    const uint32_t a = (w >> 8) & 255, b = (w >> 16) & 255;
    const uint64_t i = (at - u.start) / 2;
    if ((w & 255) != bc::OP_GETP || a == b || imm == uint32_t(k(K_LENGTH))) return 0;
    if (i < u.xmm_art.len && u.xmm_art.ptr[i] != 0) return 0;
    const uint32_t slot = ic_von(u.bc, at), fest = ic_jetzt(u, slot, 6);
    return slot != 0 && fest != 0 && fest <= PLATZ_FEST_MAX ? fest : 0;
}

void g_getp(JitUnit& u, uint32_t a, uint32_t b, uint32_t key, uint32_t slot) {
    const bool proto = k(K_PROTO) != 0;
    // A prototype hit the slot held when the code was made, tried first.
    const uint32_t w6 = ic_jetzt(u, slot, 6), w7 = ic_jetzt(u, slot, 7);
    const uint32_t beleg = beleg_kandidat(u, u.akt) == w6 ? beleg_von(u, u.akt) : 0;
    // An own hit may have been a built-in function's, which the caches leave out: such a
    // receiver reads it in a cold block, not through the stub's shared routine. A string
    // receiver likewise, for a name String.prototype may answer. Both go back behind the access
    // with no test of what the stub proves for later instructions: only where it proves nothing
    // they break (a built-in function is an object, of no class the caches take).
    CpBuf nativ, text;
    mem::cp_init(nativ);
    mem::cp_init(text);
    const bool ohne_beweis = u.smi_beweis == 0 && u.objekt_beweis == 0;
    const bool nativ_probe = w6 != 0 && w6 <= PLATZ_FEST_MAX && key != uint32_t(k(K_LENGTH)) &&
                             (ohne_beweis || (u.smi_beweis == 0 && u.objekt_beweis == b + 1 && !u.klasse_beweis));
    const bool text_probe = nativ_probe && ohne_beweis && interp::jit_methoden_name(key);
    if (beleg != 0) {
        // The hit that proved the table proved the receiver's class too.
        if (u.kopf_feld != 0 && u.kopf_reg == b && u.kopf_at + 2 == u.akt) kopf_flicken(u, ~uint64_t(0));
        lade(u, RAX, b);
    } else {
        objekt_kopf(u, b, true, nativ_probe ? &nativ : nullptr, text_probe ? &text : nullptr);
    }
    uint64_t merk_nr = 0;
    CpBuf enden, fehl;
    mem::cp_init(enden);
    mem::cp_init(fehl);
    uint32_t fest_kalt[2] = {0, 0}, n_fest = 0;
    bool walk_kalt = false;
    uint32_t wege[2] = {0, 0};
    uint64_t sonde_ziel = 0;
    auto wert = [&](uint32_t basis, int32_t disp) { getp_wert(u, a, basis, disp); };
    if (proto && g_proto_inline && w6 == 0 && w7 >= 16 && (w7 & 15) <= PROTO_FEST_TIEFE &&
        (w7 >> 4) - 1 < PLATZ_FEST_MAX) {
        uint64_t merk = 0;
        // The site's memo first: a hit there needs no walk, and it keeps up to MERK_WEGE
        // prototypes, so that a site whose receivers come from several classes hits as well.
        if (u.merk_block != 0 && u.merk_benutzt < u.merk_zahl && key != uint32_t(k(K_LENGTH))) {
            merk_nr = u.merk_benutzt + 1;
            merk = u.merk_block + MERK_BYTES * u.merk_benutzt++;
            // The memo's other ways and a memo that missed take the cold block, the latter the
            // walk, which refills it; the way's two fields first.
            proto_merk(u, a, key, merk, fehl, wege);
            CpBuf felder;
            mem::cp_init(felder);
            for (uint32_t f : wege) liste_an(u, felder, f);
            for (uint64_t i = 0; i < fehl.len; i++) liste_an(u, felder, fehl.ptr[i]);
            const uint32_t werte[KALT_WERTE] = {a, b, key, slot, uint32_t(merk_nr), w7};
            kalt_merken(u, KALT_GETP_PROTO, felder.ptr, felder.len, werte);
            mem::cp_free(felder);
            fehl.len = 0;
            walk_kalt = true;
        } else {
            // Its hit goes on; the own probe is the cold block's.
            proto_fest(u, a, key, w7, fehl, 0, b);
        }
    } else if (proto) {
        // The own hit at the fixed platz falls through; its misses go to the cold block.
        if (platz_fest_kalt(u, b, key, slot, wert, fest_kalt, n_fest, beleg)) tafel_weiter(u, b, a, w6, false);
    } else {
        platz_rest(u, key, slot, nullptr, &wert, &enden);
        wert(RCX, 0);
    }
    if (walk_kalt) {
        // The KALT_GETP_PROTO block made above holds the memo's other ways and the walk.
    } else if (proto) {
        const uint32_t werte[KALT_WERTE] = {a, b, key, slot, uint32_t(merk_nr)};
        if (fehl.len != 0 || n_fest != 0) {
            for (uint64_t i = 0; i < enden.len; i++) flicken_hier(u, enden.ptr[i]);
            if (fehl.len != 0) kalt_merken(u, KALT_GETP_SONDE, fehl.ptr, fehl.len, werte);
            else kalt_merken(u, KALT_GETP_SONDE, fest_kalt, n_fest, werte);
        } else if (w6 != 0) {
            // The slot's platz at run time is the hot line; nothing cached is the cold block.
            uint64_t leer = 0;
            platz_lauf(u, key, slot, &leer);
            wert(RCX, 0);
            for (uint64_t i = 0; i < enden.len; i++) flicken_hier(u, enden.ptr[i]);
            const uint32_t feld_leer = uint32_t(leer);
            kalt_merken(u, KALT_GETP_LEER, &feld_leer, 1, werte);
        } else {
            // A site that had not run: own and prototype hits both inline.
            uint64_t leer = 0;
            platz_lauf(u, key, slot, &leer);
            wert(RCX, 0);
            liste_an(u, enden, uint32_t(jmp_feld(u)));
            flicken_hier(u, leer);
            if (u.modus != MODUS_RUMPF && g_proto_inline && u.merk_block != 0 && u.merk_benutzt < u.merk_zahl &&
                key != uint32_t(k(K_LENGTH))) {
                // In a loop's code, its prototype hits through a memo of its own, which the walk
                // fills: a receiver with many keys of its own then proves the key's lack by its
                // version, not by a probe of its table on every read. (A body's sites that had
                // not run mostly run seldom: there the memo's code would cost more to make.)
                // The probe of a receiver whose own key bits leave the key open is cold.
                merk_nr = u.merk_benutzt + 1;
                const uint64_t merk = u.merk_block + MERK_BYTES * u.merk_benutzt++;
                proto_merk(u, a, key, merk, fehl, wege);
                liste_an(u, enden, uint32_t(jmp_feld(u)));
                sonde_ziel = pos(u);
                for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
                fehl.len = 0;
                x86::x_mov_r_imm(u.code, W64, R8, int64_t(merk));
                proto_ruf(u, a, key, slot, u.proto_merk_rufe);
            } else {
                getp_leer(u, a, b, key, slot, 0);
            }
            for (uint64_t i = 0; i < enden.len; i++) flicken_hier(u, enden.ptr[i]);
            if (merk_nr != 0) {
                const uint32_t werte_wege[KALT_WERTE] = {a, b, key, slot, uint32_t(merk_nr), uint32_t(sonde_ziel)};
                kalt_merken(u, KALT_MERK_WEGE, wege, 2, werte_wege);
            }
        }
    } else {
        for (uint64_t i = 0; i < enden.len; i++) flicken_hier(u, enden.ptr[i]);
    }
    const uint32_t werte_eigen[KALT_WERTE] = {a, b, key, w6, 0, 0};
    if (nativ.len != 0) kalt_merken(u, KALT_GETP_NATIV, nativ.ptr, nativ.len, werte_eigen);
    if (text.len != 0) kalt_merken(u, KALT_GETP_TEXT, text.ptr, text.len, werte_eigen);
    mem::cp_free(nativ);
    mem::cp_free(text);
    mem::cp_free(enden);
    mem::cp_free(fehl);
}

// The object in RAX has no own named properties (no map, or an empty one); RCX is spent.
static void keine_eigenen(JitUnit& u) {
    mov_rm(u, RCX, m(RAX, O_PROPS));
    test_rr(u, RCX);
    uint64_t ohne_karte = jcc_feld(u, CC_E);
    mov32_rm(u, RCX, m(RCX, M_COUNT));
    test_rr(u, RCX);
    wache(u, CC_NE);
    flicken_hier(u, ohne_karte);
}


// RAX = a typed array: RCX = its length, proven to be what its "length" reads by the kind's
// record in the JitState (made by helper-table entry 47): the view never had an own "length"
// (its own key bits; other own keys, an expando, leave the read inline), the
// stamp (the epoch; collections clear it) is the record's, and the view's prototype is the recorded
// one, which with its own prototype is watched. The kind only picks the record: any view whose
// prototype a record proved reads its length word. An own key of that bit is a guard; a record that
// does not hold jumps to a field added to fehl. RAX stays the typed array; RDX, RSI, R8 and R9
// are spent.
static void ta_laenge(JitUnit& u, CpBuf& fehl) {
    Puf& p = u.code;
    static_assert(interp::JIT_TA_ABSTAND == TA_PLAETZE, "the helper's record layout");
    x86::x_test_m_bits(p, m(RAX, O_OWN), uint32_t(val::prop_own_bit(uint32_t(k(K_LENGTH)))));
    wache(u, CC_NE);
    mov32_rm(u, RDX, m(RAX, O_NATIVE));
    x86::alu_r_imm(p, ALU_AND, W32, RDX, int64_t(TA_PLAETZE - 1));
    const uint64_t tafel = reinterpret_cast<uint64_t>(u.st->ta_beweis);
    const bool abs = x86::abs_moeglich(tafel + 16 * TA_PLAETZE);
    if (!abs) x86::x_mov_r_imm(p, W64, RSI, int64_t(tafel));
    auto wort = [&](uint32_t n) {
        return abs ? mem_index(OHNE_BASIS, RDX, 8, int32_t(tafel + 8 * n)) : mem_index(RSI, RDX, 8, int32_t(8 * n));
    };
    merk_epoche(u, R8);
    cmp_mr(u, wort(0), R8);
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
    mov_rm(u, R9, m(RAX, O_PROTO));
    cmp_mr(u, wort(TA_PLAETZE), R9);
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
    mov_rm(u, RCX, m(RAX, O_LENGTH));
}

// The second chance of a property read, emitted in its slow-path stub: helper-table entry 50
// reads plain data properties of primitives' prototypes, arrays and functions the cache does
// not take and refills the cache slot, after the site's memo and own probe; its refusal and the
// cold instruction are the shared routine's (ZWEIT_FERTIG).
void schluessel_bit(JitUnit& u);

namespace {

// The memo hit of jh_eigenschaft, inline: for a string, an array, Map, Set, Date or the like
// (MERK_LEER_KLASSEN) without named own properties or a script function without the key, the
// first object searched after it (String.prototype, or the receiver's prototype), and for a built-in function the function itself, or that one's
// prototype is the holder the site's memo entry recorded, with no collection since and neither object's shape moved. Register a = the value;
// anything else jumps to a field added to `fehl`. Every register but RBX and R12-R15 is spent (in
// the shared routine RAX, R8 to R11 and RDI stay).
void merk_treffer(JitUnit& u, uint32_t a, uint32_t b, uint32_t key, CpBuf& fehl, CpBuf* weg_ja = nullptr) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, fehl, uint32_t(jcc_feld(u, cc))); };
    const interp::JitMerkPlan mp = interp::jit_merk_plan(u.bc, u.akt);
    constexpr uint64_t UNGEEIGNET = val::OBJ_NO_IC | val::FN_LAZY;
    if (!u.geteilt) lade(u, RAX, b);
    x86::x_test_r_imm(p, W8, RAX, 1);
    const uint64_t klein = jcc_feld(u, CC_NE);
    test_rr(u, RAX);
    nein(CC_E);
    mov_rm(u, RCX, m(RAX, O_TAG));
    x86::alu_r_imm(p, ALU_CMP, W64, RCX, int64_t(val::TAG_OBJECT));
    uint64_t objekt = jcc_feld(u, CC_E);
    // A string or a number: the first object searched is the realm's String.prototype or
    // Number.prototype.
    auto realm_proto = [&](uint32_t welcher) {
        mov_rm(u, RSI, m(R13, R_PROTOS));
        test_rr(u, RSI);
        nein(CC_E);
        mov32_rm(u, RDX, m(RSI, V_LEN));
        x86::alu_r_imm(p, ALU_CMP, W64, RDX, int64_t(welcher));
        nein(CC_BE);
        mov32_rm(u, RDX, m(RSI, V_HEAD));
        mov_rm(u, RSI, m(RSI, V_DATA));
        mov_rm(u, RSI, mi(RSI, RDX, int32_t(8 * welcher)));
    };
    x86::alu_r_imm(p, ALU_CMP, W64, RCX, int64_t(val::TAG_NUMBER));
    const uint64_t zahl = jcc_feld(u, CC_E);
    x86::alu_r_imm(p, ALU_CMP, W64, RCX, int64_t(val::TAG_STRING));
    nein(CC_NE);
    realm_proto(uint32_t(val::PROTO_STRING));
    uint64_t zum_eintrag = jmp_feld(u);
    flicken_hier(u, klein);
    flicken_hier(u, zahl);
    realm_proto(uint32_t(val::PROTO_NUMBER));
    uint64_t zum_eintrag2 = jmp_feld(u);
    // An object: the first object searched after it is its prototype.
    flicken_hier(u, objekt);
    x86::x_test_m_bits(p, m(RAX, O_FLAGS), uint32_t(UNGEEIGNET));
    nein(CC_NE);
    x86::x_movzx_r_m8(u.code, RCX, m(RAX, O_CLS));
    x86::alu_r_imm(p, ALU_CMP, W64, RCX, int64_t(val::CLS_ARRAY));
    uint64_t funktion = jcc_feld(u, CC_NE);
    const uint64_t leere_karte = pos(u);
    mov_rm(u, RCX, m(RAX, O_PROPS));
    test_rr(u, RCX);
    uint64_t leer = jcc_feld(u, CC_E);
    mov32_rm(u, RCX, m(RCX, M_COUNT));
    test_rr(u, RCX);
    nein(CC_NE);
    uint64_t erste = jmp_feld(u);
    flicken_hier(u, funktion);
    x86::alu_r_imm(p, ALU_CMP, W64, RCX, int64_t(val::CLS_NATIVE));
    uint64_t kein_nativ = jcc_feld(u, CC_NE);
    mov_rr(u, RSI, RAX);
    uint64_t nativ = jmp_feld(u);
    flicken_hier(u, kein_nativ);
    x86::alu_r_imm(p, ALU_CMP, W64, RCX, int64_t(val::CLS_FUNCTION));
    const uint64_t skript = jcc_feld(u, CC_E);
    // A Map, a Set, a Date and the like: taken as an array is, its map holding no key.
    x86::alu_r_imm(p, ALU_CMP, W32, RCX, 31);
    nein(CC_A);
    x86::x_mov_r_imm(p, W32, RDX, int64_t(interp::MERK_LEER_KLASSEN));
    x86::x_shift_cl(p, EXT_SHR, W32, RDX);
    x86::x_test_r_imm(p, W8, RDX, 1);
    nein(CC_E);
    flicken(u, jmp_feld(u), leere_karte);
    flicken_hier(u, skript);
    if (u.geteilt) {
        // The shared routine keeps its site's words in registers; only this probe wants the
        // frame (the key's bit and home-slot mix), and R8 to R11 and RDI back after it.
        x86::alu_r_imm(p, ALU_SUB, W64, RSP, G_RAHMEN);
        mov_mr(u, m(RSP, G_KEY), R9);
        mov_mr(u, m(RSP, G_MIX), R11);
        mov_mr(u, m(RSP, G_MERK), R8);
        mov_mr(u, m(RSP, G_INSN), R10);
        mov_mr(u, m(RSP, G_SLOT), RDI);
        schluessel_bit(u);
        CpBuf im_rahmen;
        mem::cp_init(im_rahmen);
        mov_rr(u, RCX, R9);
        schluessel_fehlt(u, RAX, RCX, key, &im_rahmen);
        auto zurueck = [&] {
            mov_rm(u, R9, m(RSP, G_KEY));
            mov_rm(u, R11, m(RSP, G_MIX));
            mov_rm(u, R8, m(RSP, G_MERK));
            mov_rm(u, R10, m(RSP, G_INSN));
            mov_rm(u, RDI, m(RSP, G_SLOT));
            x86::alu_r_imm(p, ALU_ADD, W64, RSP, G_RAHMEN);
        };
        zurueck();
        const uint64_t fehlt = jmp_feld(u);
        for (uint64_t i = 0; i < im_rahmen.len; i++) flicken_hier(u, im_rahmen.ptr[i]);
        mem::cp_free(im_rahmen);
        zurueck();
        liste_an(u, fehl, uint32_t(jmp_feld(u)));
        flicken_hier(u, fehlt);
    } else {
        schluessel_laden(u, RCX, key);
        schluessel_fehlt(u, RAX, RCX, key, &fehl);
    }
    flicken_hier(u, leer);
    flicken_hier(u, erste);
    mov_rm(u, RSI, m(RAX, O_PROTO));
    flicken_hier(u, zum_eintrag);
    flicken_hier(u, zum_eintrag2);
    flicken_hier(u, nativ);
    // RSI the first object searched, the receiver's own part proven. Plain storage, which the
    // memo entry and the site's way are made under.
    mov_rm(u, RCX, m(R13, mp.o_realm_ctx));
    mov_rm(u, RCX, m(RCX, mp.o_ctx_hook));
    if (mp.hook_plain <= 0x7FFFFFFF) {
        x86::alu_r_imm(p, ALU_CMP, W64, RCX, int64_t(mp.hook_plain));
    } else {
        x86::x_mov_r_imm(p, W64, RDX, int64_t(mp.hook_plain));
        cmp_rr(u, RCX, RDX);
    }
    nein(CC_NE);
    if (weg_ja != nullptr) {
        // The site's way (RDI; see weg_fuellen): the first object and the holder are watched,
        // so while the stamp stands the search from that object finds the Prop it recorded, and
        // RCX = its value. Turning it into an accessor is a define on the watched holder, which
        // moves the epoch.
        cmp_mr(u, m(RDI, MK_PROTO), RSI);
        const uint64_t anders = jcc_feld(u, CC_NE);
        merk_stempel(u, RCX, RDX);
        cmp_mr(u, m(RDI, MK_STEMPEL), RCX);
        const uint64_t alt = jcc_feld(u, CC_NE);
        mov_rm(u, RCX, m(RDI, MK_PROP));
        mov_rm(u, RCX, m(RCX, P_VALUE));
        liste_an(u, *weg_ja, uint32_t(jmp_feld(u)));
        for (uint64_t f : {anders, alt}) flicken_hier(u, f);
    }
    // The entry is this site's, made under the current collection count. In the shared routine
    // the entry is R8, the key R9 and the position R10D.
    const uint32_t e = u.geteilt ? R8 : R10;
    if (!u.geteilt) x86::x_mov_r_imm(p, W64, R10, int64_t(mp.eintrag));
    mov_rm(u, RCX, bc_zustand());
    cmp_mr(u, m(e, mp.o_bc), RCX);
    nein(CC_NE);
    if (u.geteilt) {
        x86::x_mov_rr(p, W32, RCX, R10);
        cmp_mr(u, m(e, mp.o_insn), RCX);
    } else if (u.akt <= 0x7FFFFFFF) {
        schluessel_cmp(u, m(e, mp.o_insn), uint32_t(u.akt), RCX);
    } else {
        x86::x_mov_r_imm(p, W64, RCX, int64_t(u.akt));
        cmp_mr(u, m(e, mp.o_insn), RCX);
    }
    nein(CC_NE);
    if (u.geteilt) cmp_mr(u, m(e, mp.o_key), R9);
    else schluessel_cmp(u, m(e, mp.o_key), key, RCX);
    nein(CC_NE);
    mov_rm(u, RCX, fest_mem(u, k(K_GC_ZAEHLER), RCX));
    x86::alu_r_imm(p, ALU_ADD, W64, RCX, 1);
    cmp_mr(u, m(e, mp.o_stempel), RCX);
    nein(CC_NE);
    test_rr(u, RSI);
    nein(CC_E);
    cmp_mr(u, m(e, mp.o_erste), RSI);
    nein(CC_NE);
    mov32_rm(u, RDX, m(RSI, O_VER));
    cmp_mr(u, m(e, mp.o_erste_ver), RDX);
    nein(CC_NE);
    x86::x_test_m_bits(p, m(RSI, O_FLAGS), uint32_t(UNGEEIGNET));
    nein(CC_NE);
    // The holder: that object, or its prototype at its recorded shape.
    mov_rm(u, RDX, m(e, mp.o_halter));
    cmp_rr(u, RDX, RSI);
    uint64_t gefunden = jcc_feld(u, CC_E);
    cmp_mr(u, m(RSI, O_PROTO), RDX);
    nein(CC_NE);
    mov32_rm(u, RCX, m(RDX, O_VER));
    cmp_mr(u, m(e, mp.o_halter_ver), RCX);
    nein(CC_NE);
    x86::x_test_m_bits(p, m(RDX, O_FLAGS), uint32_t(UNGEEIGNET));
    nein(CC_NE);
    flicken_hier(u, gefunden);
    mov_rm(u, RCX, m(e, mp.o_p));
    x86::x_test_m_imm(p, W8, m(RCX, P_ATTRS), int64_t(val::ATTR_ACCESSOR));
    nein(CC_NE);
    mov_rm(u, RCX, m(RCX, P_VALUE));
    if (!u.geteilt) speichere(u, a, RCX);
}

// The way in RDI filled from the hit of the site's memo entry in R8: its first object and holder
// become watched, then the stamp is taken. A hit of a key the chain lacks is not taken (its Prop
// lives in the entry, which another site may reuse). RDX and RSI are spent.
void weg_fuellen(JitUnit& u, const interp::JitMerkPlan& mp) {
    Puf& p = u.code;
    mov_rm(u, RSI, m(R8, mp.o_p));
    x86::x_lea(p, W64, RDX, m(R8, mp.o_fehlt));
    cmp_rr(u, RSI, RDX);
    const uint64_t fehlt = jcc_feld(u, CC_E);
    mov_mr(u, m(RDI, MK_PROP), RSI);
    mov_rm(u, RSI, m(R8, mp.o_erste));
    x86::alu_m_imm(p, ALU_OR, W32, m(RSI, O_FLAGS), int64_t(val::OBJ_WATCHED));
    mov_mr(u, m(RDI, MK_PROTO), RSI);
    mov_rm(u, RSI, m(R8, mp.o_halter));
    x86::alu_m_imm(p, ALU_OR, W32, m(RSI, O_FLAGS), int64_t(val::OBJ_WATCHED));
    merk_stempel(u, RSI, RDX);
    mov_mr(u, m(RDI, MK_STEMPEL), RSI);
    flicken_hier(u, fehlt);
}

}  // namespace

uint64_t zweit_getp(JitUnit& u, uint32_t w, uint32_t a, uint32_t b, uint32_t key) {
    CpBuf fehl;
    mem::cp_init(fehl);
    uint64_t treffer = 0;
    // A site whose memo entry held its own hit when the code was made keeps the hit inline.
    bool eigen = false;
    if (u.bc != nullptr) {
        const interp::JitMerkPlan mp = interp::jit_merk_plan(u.bc, u.akt);
        const uint8_t* e = reinterpret_cast<const uint8_t*>(mp.eintrag);
        uint64_t bc_wort = 0, insn_wort = 0;
        mem::mem_copy(&bc_wort, e + mp.o_bc, 8);
        mem::mem_copy(&insn_wort, e + mp.o_insn, 8);
        eigen = bc_wort == reinterpret_cast<uint64_t>(u.bc) && insn_wort == u.akt;
    }
    if (u.bc != nullptr && eigen) {
        merk_treffer(u, a, b, key, fehl);
        treffer = jmp_feld(u);
    } else if (u.bc != nullptr && u.merk_block != 0 && u.weg_benutzt < u.merk_zahl) {
        // The memo hit, then the own probe, in one shared routine: RAX the object, R8 the site's
        // memo entry, R9D the key, R10 the position with the slot (0 none) in its upper half,
        // R11 the key's home-slot mix, RDI the site's way (behind the unit's memo entries); EDX 1
        // and RCX the value.
        lade(u, RAX, b);
        x86::x_mov_r_imm(u.code, W64, R8, int64_t(interp::jit_merk_plan(u.bc, u.akt).eintrag));
        x86::x_mov_r_imm(u.code, W32, R9, int64_t(key));
        x86::x_mov_r_imm(u.code, W64, R10, int64_t(uint64_t(uint32_t(u.akt)) | uint64_t(ic_von(u.bc, u.akt)) << 32));
        x86::x_mov_r_imm(u.code, W64, R11, int64_t(heim_mix(key)));
        x86::x_mov_r_imm(u.code, W64, RDI, int64_t(u.merk_block + MERK_BYTES * u.merk_zahl + WEG_BYTES * u.weg_benutzt++));
        routine_rufen(u, u.merk_rufe);
        x86::x_test_rr(u.code, W32, RDX, RDX);
        const uint64_t nein = jcc_feld(u, CC_E);
        speichere(u, a, RCX);
        const uint64_t ja = jmp_feld(u);
        flicken_hier(u, nein);
        mem::cp_free(fehl);
        hk_ruf(u, HK_GETP, w, key, u.akt + 2);
        (void)still_raus(u, u.akt, u.akt + 2);  // else back behind the fast path
        flicken_hier(u, ja);
        return ZWEIT_FERTIG;
    }
    for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
    fehl.len = 0;
    // Else an own data property wherever the receiver's table holds it, through the unit's shared
    // routine: RAX the receiver, R9D the key, R10D the slot (0 none), R11 the key's home-slot mix;
    // EDX 1 and RCX the value.
    lade(u, RAX, b);
    x86::x_mov_r_imm(u.code, W32, R9, int64_t(key));
    x86::x_mov_r_imm(u.code, W32, R10, int64_t(u.bc != nullptr ? ic_von(u.bc, u.akt) : 0));
    x86::x_mov_r_imm(u.code, W64, R11, int64_t(heim_mix(key)));
    routine_rufen(u, u.sonde_rufe);
    x86::x_test_rr(u.code, W32, RDX, RDX);
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_E)));
    speichere(u, a, RCX);
    const uint64_t eigen_treffer = jmp_feld(u);
    for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
    mem::cp_free(fehl);
    hk_ruf(u, HK_GETP, w, key, u.akt + 2);
    (void)still_raus(u, u.akt, u.akt + 2);  // else back behind the fast path
    if (treffer != 0) flicken_hier(u, treffer);
    flicken_hier(u, eigen_treffer);
    return ZWEIT_FERTIG;
}

// The second chance of an addition, emitted in its slow-path stub: helper-table entry 62 joins a
// string and a string or number (text building), which the fast path leaves, without the
// executor's instruction dispatch. The field returned is the jump taken on its refusal.
// The shared string-join routine of a unit, called by an addition's second chance as its helper
// (helper-table entry 62) is called: RSI = b, RDX = c, RCX = the destination's address. b + c of
// two strings where c has 1 to 32 units and b ends its unit block with room for them is made here
// as str_concat appends: c's units go onto the block past b's (b keeps its length, so its content
// stays) and a new string record covers both, taken from the string class's next free cell as
// zahl_satz_inline takes a number's; no collection phase may be under way, since the record's
// unit reference is stored by the barrier's plain path. A join of at most FRISCH_EINHEITEN units
// whose b does not end its block (a shared one-unit string, a prefix another join extended) or
// has no room left goes into a fresh block of the room str_concat gives it, with both parts copied,
// and an empty b answers c itself, as str_concat does. A class whose taken word is used up takes
// the next word through helper-table entry 67 and the join starts again. EAX 1 with the string
// stored. Any other case, before anything changed, goes on to the helper with its arguments as
// they came.
constexpr int32_t U_LEN = int32_t(offsetof(val::Units, len));
constexpr int32_t U_CAP = int32_t(offsetof(val::Units, cap));
constexpr uint32_t VERKETTEN_INLINE_MAX = 32, VERKETTEN_EINZELN = 3;
// Joins of up to this many units may go into a fresh block (both parts of at most 32, as
// str_concat's fresh case takes them).
constexpr uint64_t FRISCH_MAX = 64;
// A fresh block's room for a join of n units, as str_concat gives it.
constexpr uint64_t frisch_raum(uint64_t n) { return n < 8 ? 8 : n + n / 2; }
// The made class of the fresh block for a join of n units, when its cells hold that room and it is
// not the string records' own (the routine takes a cell of each); else zeros.
static Zellklasse frisch_klasse(uint64_t n) {
    const Zellklasse z = zellklasse_sortiert(val::units_class_slot(frisch_raum(n)));
    const Zellklasse s = zellklasse_fest(val::str_class_slot());
    if (z.adr == 0 || z.adr == s.adr || z.zelle < sizeof(val::Units) + frisch_raum(n) * sizeof(val::Unit)) return {0, 0};
    return z;
}
// An addition whose right side is a string constant of 1 to VERKETTEN_INLINE_MAX units calls the
// routine past c's tests (R9 its length), this many bytes in: the tests are of one length in every
// unit of the process, shorter by seven bytes with BMI1. Its call field carries VERKETTEN_BEKANNT.
constexpr uint32_t VERKETTEN_BEKANNT = uint32_t(1) << 31;
static_assert(x86::PUF_GRENZE < VERKETTEN_BEKANNT, "the flag lies above every field");
static uint32_t verketten_versatz() { return bmi1() ? 39 : 46; }

bool verketten_bib(JitUnit& u) {
    if (u.st == nullptr || u.st->bib[BIB_VERKETTEN] == 0) return false;
    for (uint64_t i = 0; i < u.verketten_rufe.len; i++) {
        const uint32_t f = u.verketten_rufe.ptr[i];
        const uint32_t feld = f & ~VERKETTEN_BEKANNT;
        (void)bib_nutzen(u, &feld, 1, 1, BIB_VERKETTEN, (f & VERKETTEN_BEKANNT) != 0 ? verketten_versatz() : 0);
    }
    return true;
}

void verketten_routine(JitUnit& u) {
    Puf& p = u.code;
    const uint64_t anfang = pos(u);
    const uint64_t klasse = val::str_class_slot(), heap = k(K_GC_STATUS);
    CpBuf fehl, frisch_rufe;
    mem::cp_init(fehl);
    mem::cp_init(frisch_rufe);
    auto nein = [&](uint32_t cc) { liste_an(u, fehl, uint32_t(jcc_feld(u, cc))); };
    constexpr int32_t F_FREI = int32_t(offsetof(gc::AllocFast, free_bits));
    constexpr int32_t EINHEITEN = int32_t(sizeof(val::Units));
    auto text_pruefen = [&](uint32_t r) {
        if (bmi1()) {
            // TZCNT RAX, r: CF for the null word, ZF for a small integer (bit 0 set).
            x86::x_tzcnt_rr(p, W64, RAX, r);
            nein(CC_BE);
        } else {
            x86::x_test_r_imm(p, W8, r, 1);
            nein(CC_NE);
            test_rr(u, r);
            nein(CC_E);
        }
        x86::alu_m_imm(p, ALU_CMP, W64, m(r, O_TAG), int64_t(val::TAG_STRING));
        nein(CC_NE);
    };
    // R9 = c's length (1 to 32); then the entry of a known c.
    text_pruefen(RDX);
    mov_rm(u, R9, m(RDX, S_LEN));
    x86::x_lea(p, W64, RAX, m(R9, -1));
    x86::alu_r_imm(p, ALU_CMP, W64, RAX, int64_t(VERKETTEN_INLINE_MAX - 1));
    nein(CC_A);
    const uint64_t bekannt = pos(u);
    if (bekannt - anfang != verketten_versatz()) u.fehler = 1;
    for (uint64_t i = 0; i < u.verketten_rufe.len; i++) {
        const uint32_t f = u.verketten_rufe.ptr[i];
        flicken(u, f & ~VERKETTEN_BEKANNT, (f & VERKETTEN_BEKANNT) != 0 ? bekannt : anfang);
    }
    text_pruefen(RSI);
    x86::alu_m_imm(p, ALU_CMP, W64, fest_mem(u, heap + uint64_t(H_MARKING), RAX), 0);
    nein(CC_NE);
    // R10 = b's length (not 0), R8 = b's block, which b ends with room for R11 = the joined
    // length; c's block is there. A string that is not empty has a block, b's and c's alike. An
    // empty b answers c itself.
    mov_rm(u, R10, m(RSI, S_LEN));
    test_rr(u, R10);
    const uint64_t b_leer = jcc_feld(u, CC_E);
    mov_rm(u, R8, m(RSI, S_UNITS));
    // A short join whose b does not end its block, or ends it without room, goes into a fresh
    // block out of line (as str_concat's fresh case); a longer one to the helper. The classes by
    // the joined length, as runs of lengths that share one (a run of no class goes to the helper).
    struct FrischStufe {
        uint64_t bis;
        Zellklasse z;
    };
    FrischStufe stufen[FRISCH_MAX + 1];
    uint32_t nstufen = 0;
    bool frisch_da = false;
    for (uint64_t n = 1; n <= FRISCH_MAX; n++) {
        const Zellklasse z = frisch_klasse(n);
        frisch_da |= z.adr != 0;
        if (nstufen != 0 && stufen[nstufen - 1].z.adr == z.adr) stufen[nstufen - 1].bis = n;
        else stufen[nstufen++] = {n, z};
    }
    auto frisch = [&](uint32_t cc) {
        if (frisch_da) liste_an(u, frisch_rufe, uint32_t(jcc_feld(u, cc)));
        else nein(cc);
    };
    x86::x_lea(p, W64, R11, mem_index(R10, R9, 1, 0));
    x86::rm(p, 0x3B, W64, R10, m(R8, U_LEN));  // CMP R10, [R8 + len]
    frisch(CC_NE);
    x86::rm(p, 0x3B, W64, R11, m(R8, U_CAP));  // CMP R11, [R8 + cap]
    frisch(CC_A);
    // A class whose taken word is used up (RAX the class) takes the next one through the cells'
    // helper, and the join starts again; when it cannot, the join goes to its own helper.
    CpBuf leer;
    mem::cp_init(leer);
    // A free cell of the string class (RAX the class): past this nothing can fail.
    const Zellklasse strk = zellklasse_fest(klasse);
    auto string_zelle_frei = [&] {
        if (strk.adr != 0) {
            x86::x_mov_r_imm(p, W64, RAX, int64_t(strk.adr));
        } else {
            mov_rm(u, RAX, fest_mem(u, klasse, RAX));
            test_rr(u, RAX);
            nein(CC_E);
        }
        x86::alu_m_imm(p, ALU_CMP, W64, m(RAX, F_FREI), 0);
        if (k(K_ZELLEN) != 0) liste_an(u, leer, uint32_t(jcc_feld(u, CC_E)));
        else nein(CC_E);
    };
    string_zelle_frei();
    // c's units onto the block behind b's: up to 3 one by one, more as 8-byte words out of line.
    const uint64_t kopie_pos = pos(u);
    mov_rm(u, RDX, m(RDX, S_UNITS));
    CpBuf kopiert;
    mem::cp_init(kopiert);
    uint64_t lang = 0;
    for (uint32_t i = 0; i < VERKETTEN_EINZELN; i++) {
        if (i != 0) {
            x86::alu_r_imm(p, ALU_CMP, W64, R9, int64_t(i));
            liste_an(u, kopiert, uint32_t(jcc_feld(u, CC_BE)));
        }
        if (i == 1) {
            x86::alu_r_imm(p, ALU_CMP, W64, R9, int64_t(VERKETTEN_EINZELN));
            lang = jcc_feld(u, CC_A);
        }
        x86::x_movzx_r_m16(p, RSI, m(RDX, EINHEITEN + 2 * int32_t(i)));
        x86::x_mov_m_r(p, W16, mem_index(R8, R10, 2, EINHEITEN + 2 * int32_t(i)), RSI);
    }
    for (uint64_t i = 0; i < kopiert.len; i++) flicken_hier(u, kopiert.ptr[i]);
    kopiert.len = 0;
    const uint64_t kopiert_pos = pos(u);
    mov_mr(u, m(R8, U_LEN), R11);
    // RDI = the record.
    mov_rm(u, RSI, m(RAX, F_FREI));
    zelle_nehmen(u, RAX, RSI, RDI, R9, strk.zelle);
    x86::x_mov_m_imm(p, W64, m(RDI, O_TAG), int64_t(val::TAG_STRING));
    mov_mr(u, m(RDI, S_UNITS), R8);
    mov_mr(u, m(RDI, S_LEN), R11);
    x86::x_mov_m_imm(p, W64, m(RDI, S_HASH), 0);
    // The unit reference's store counts as the plain barrier counts it.
    x86::alu_m_imm(p, ALU_ADD, W64, fest_mem(u, heap + uint64_t(H_ZAHL), RAX), 1);
    mov_mr(u, m(RCX, 0), RDI);
    x86::x_mov_r_imm(p, W32, RAX, 1);
    x86::x_ret(p);
    // 4 or more units (R9): 8-byte words from both ends that meet or overlap in the middle, so
    // that none passes either part's end (R11 is the joined length).
    flicken_hier(u, lang);
    // Each step's words (unit offsets from either end) cover parts up to its bound.
    static constexpr struct { int32_t worte[2]; uint32_t bis; } STUFEN[] = {{{0, -1}, 8}, {{4, -1}, 16}, {{8, 12}, 32}};
    static_assert(VERKETTEN_INLINE_MAX == 32, "the last step covers the longest part");
    for (const auto& st : STUFEN) {
        for (int32_t w : st.worte) {
            if (w < 0) continue;
            const int32_t b = 2 * w;
            mov_rm(u, RSI, m(RDX, EINHEITEN + b));
            mov_mr(u, mem_index(R8, R10, 2, EINHEITEN + b), RSI);
            mov_rm(u, RDI, mem_index(RDX, R9, 2, EINHEITEN - 8 - b));
            mov_mr(u, mem_index(R8, R11, 2, EINHEITEN - 8 - b), RDI);
        }
        if (st.bis < VERKETTEN_INLINE_MAX) {
            x86::alu_r_imm(p, ALU_CMP, W64, R9, int64_t(st.bis));
            flicken(u, jcc_feld(u, CC_BE), kopiert_pos);
        }
    }
    flicken(u, jmp_feld(u), kopiert_pos);
    mem::cp_free(kopiert);
    // b empty: the join is c (c has units here).
    flicken_hier(u, b_leer);
    mov_mr(u, m(RCX, 0), RDX);
    x86::x_mov_r_imm(p, W32, RAX, 1);
    x86::x_ret(p);
    if (frisch_rufe.len != 0) {
        // The fresh block: RSI its class by the joined length (R11), whose cells hold the room
        // str_concat gives. Every test comes before RSI and RDI change, so that a class whose
        // taken word is used up goes on to the helper with the arguments as they came.
        for (uint64_t i = 0; i < frisch_rufe.len; i++) flicken_hier(u, frisch_rufe.ptr[i]);
        string_zelle_frei();
        // Found by halving the runs (lengths past the last one go to the helper), the class in RAX.
        CpBuf gemein;
        mem::cp_init(gemein);
        stufen[nstufen++] = {~uint64_t(0), {0, 0}};
        auto suche = [&](auto& selbst, uint32_t lo, uint32_t hi) -> void {
            if (lo == hi) {
                if (stufen[lo].z.adr == 0) {
                    liste_an(u, fehl, uint32_t(jmp_feld(u)));
                    return;
                }
                x86::x_mov_r_imm(p, W64, RAX, int64_t(stufen[lo].z.adr));
                if (k(K_ZELLEN) != 0) {
                    // A used-up class takes its next word when b does not end its block, as the
                    // helper would make the same block; b ending it goes to the helper, which
                    // grows b's block instead.
                    x86::alu_m_imm(p, ALU_CMP, W64, m(RAX, F_FREI), 0);
                    const uint64_t da = jcc_feld(u, CC_NE);
                    x86::rm(p, 0x3B, W64, R10, m(R8, U_LEN));  // CMP R10, [R8 + len]
                    nein(CC_E);
                    liste_an(u, leer, uint32_t(jmp_feld(u)));
                    flicken_hier(u, da);
                } else {
                    x86::alu_m_imm(p, ALU_CMP, W64, m(RAX, F_FREI), 0);
                    nein(CC_E);
                }
                liste_an(u, gemein, uint32_t(jmp_feld(u)));
                return;
            }
            const uint32_t mitte = (lo + hi) / 2;
            x86::alu_r_imm(p, ALU_CMP, W64, R11, int64_t(stufen[mitte].bis));
            const uint64_t oben = jcc_feld(u, CC_A);
            selbst(selbst, lo, mitte);
            flicken_hier(u, oben);
            selbst(selbst, mitte + 1, hi);
        };
        suche(suche, 0, nstufen - 1);
        for (uint64_t i = 0; i < gemein.len; i++) flicken_hier(u, gemein.ptr[i]);
        mem::cp_free(gemein);
        // RDI = the block, from the class's taken word (not empty); its room is the whole cell.
        mov_rr(u, RSI, RAX);
        mov_rm(u, RDI, m(RSI, F_FREI));
        if (bmi1()) {
            x86::x_blsr_rr(p, W64, RAX, RDI);
        } else {
            x86::x_lea(p, W64, RAX, m(RDI, -1));
            x86::alu_rr(p, ALU_AND, W64, RAX, RDI);
        }
        mov_mr(u, m(RSI, F_FREI), RAX);
        (void)niedrigstes_bit(p, RDI, RDI);  // the taken word is not empty
        mov_rm(u, RAX, m(RSI, int32_t(offsetof(gc::AllocFast, cell))));
        x86::x_imul_rr(p, W64, RDI, RAX);
        x86::x_add_r_m(p, W64, RDI, m(RSI, int32_t(offsetof(gc::AllocFast, word_base))));
        x86::alu_r_imm(p, ALU_SUB, W64, RAX, EINHEITEN);
        x86::shift_r_imm(p, EXT_SHR, W64, RAX, 1);
        mov_mr(u, m(RDI, U_CAP), RAX);
        // b's units (R10 of them, not 0) as 8-byte words, the last one whole: a block's slots
        // are a whole number of words, and the fresh one has room past the join's end for it
        // (c then goes in at R10 over what it wrote past b).
        x86::x_lea(p, W64, RSI, m(R10, 3));
        x86::shift_r_imm(p, EXT_SHR, W64, RSI, 2);
        const uint64_t schleife = pos(u);
        mov_rm(u, RAX, mem_index(R8, RSI, 8, EINHEITEN - 8));
        mov_mr(u, mem_index(RDI, RSI, 8, EINHEITEN - 8), RAX);
        x86::alu_r_imm(p, ALU_SUB, W64, RSI, 1);
        flicken(u, jcc_feld(u, CC_NE), schleife);
        // Then c's units and the record as for a block with room, on the fresh block.
        mov_rr(u, R8, RDI);
        if (strk.adr != 0) x86::x_mov_r_imm(p, W64, RAX, int64_t(strk.adr));
        else mov_rm(u, RAX, fest_mem(u, klasse, RAX));
        flicken(u, jmp_feld(u), kopie_pos);
    }
    if (leer.len != 0) {
        // The arguments kept across the call, RSP aligned for it (the routine is called).
        for (uint64_t i = 0; i < leer.len; i++) flicken_hier(u, leer.ptr[i]);
        for (uint32_t r : {RDI, RSI, RDX, RCX}) x86::x_push_r(p, r);
        x86::alu_r_imm(p, ALU_SUB, W64, RSP, 8);
        mov_rr(u, RDI, RAX);
        x86::alu_rr(p, ALU_XOR, W32, RSI, RSI);
        x86::x_mov_r_imm(p, W64, RAX, int64_t(k(K_ZELLEN)));
        x86::x_call_r(p, RAX);
        x86::alu_r_imm(p, ALU_ADD, W64, RSP, 8);
        for (uint32_t r : {RCX, RDX, RSI, RDI}) x86::x_pop_r(p, r);
        x86::x_test_rr(p, W32, RAX, RAX);
        nein(CC_E);
        flicken(u, jmp_feld(u), anfang);
    }
    mem::cp_free(leer);
    for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
    mem::cp_free(fehl);
    mem::cp_free(frisch_rufe);
    x86::x_mov_r_imm(p, W64, RAX, int64_t(k(K_VERKETTEN)));
    x86::x_jmp_r(p, RAX);
}

bool g_add_text(JitUnit& u, uint32_t a, uint32_t b, uint32_t c) {
    if (u.kt_reg != b + 1 && u.kt_reg != c + 1) return false;
    if (val::str_class_slot() == 0 || k(K_GC_STATUS) == 0 || k(K_VERKETTEN) == 0) return false;
    // No double comes in unboxed or goes on unboxed from here.
    if (!zahl_kalt_geht(u)) return false;
    const auto* kt = u.kt_reg == c + 1 ? reinterpret_cast<const val::JsStr*>(u.kt_wort) : nullptr;
    const bool bekannt = kt != nullptr && kt->len - 1 < VERKETTEN_INLINE_MAX;
    mov_rr(u, RDI, R13);
    lade(u, RSI, b);
    lade(u, RDX, c);
    x86::x_lea(u.code, W64, RCX, reg_mem(a));
    if (bekannt) x86::x_mov_r_imm(u.code, W32, R9, int64_t(kt->len));
    const uint64_t vorher = u.verketten_rufe.len;
    routine_rufen(u, u.verketten_rufe);
    if (bekannt && u.verketten_rufe.len > vorher) u.verketten_rufe.ptr[vorher] |= VERKETTEN_BEKANNT;
    x86::x_test_rr(u.code, W32, RAX, RAX);
    wache(u, CC_E);
    return true;
}

uint64_t zweit_add(JitUnit& u, uint32_t a, uint32_t b, uint32_t c) {
    mov_rr(u, RDI, R13);
    lade(u, RSI, b);
    lade(u, RDX, c);
    x86::x_lea(u.code, W64, RCX, reg_mem(a));
    // Through the unit's join routine, which calls the helper for what it does not join itself.
    if (val::str_class_slot() != 0 && k(K_GC_STATUS) != 0) routine_rufen(u, u.verketten_rufe);
    else ruf_eintrag(u, K_VERKETTEN);
    x86::x_test_rr(u.code, W32, RAX, RAX);
    return jcc_feld(u, CC_E);
}

// The second chance of an element read, emitted in its slow-path stub as a call of the unit's
// shared routine: s[i] of a string and a small integer inside it is the code unit as the realm's
// shared one-unit string, as the executor answers it. A unit past the shared ones, a shared
// string not made yet and every other case take the cold instruction (an index past the end
// reads through String.prototype).
constexpr int32_t R_SMALL_STRS = int32_t(offsetof(val::Realm, small_strs));
constexpr int32_t R_INDEX_KEYS = int32_t(offsetof(val::Realm, index_keys));
static_assert(sizeof(val::Unit) == 2 && sizeof(val::Units) == 16, "units are 16-bit words behind a 16-byte header");
static_assert(val::STR_UNIT_CACHE <= 0x7FFFFFFF, "the unit bound is an immediate");
// o[k] of a string k first, through the unit's shared key routine: RAX the object, RCX the key,
// R9 the site's key memo, R10 the destination's address; EDX 1 with the value stored, or 0 for
// the cold instruction. Small integers take the string routine below.
static void schluessel_lesen(JitUnit& u, uint32_t a, uint32_t b, uint32_t c, CpBuf& enden) {
    Puf& p = u.code;
    auto* memo = reinterpret_cast<uint64_t*>(u.schluessel_block + 8 * interp::SCHLUESSEL_WORTE * u.schluessel_benutzt++);
    memo[0] = u.akt;
    lade(u, RCX, c);
    x86::x_test_r_imm(p, W8, RCX, 1);
    const uint64_t klein = jcc_feld(u, CC_NE);
    lade(u, RAX, b);
    x86::x_mov_r_imm(p, W64, R9, int64_t(reinterpret_cast<uint64_t>(memo)));
    x86::x_lea(p, W64, R10, reg_mem(a));
    routine_rufen(u, u.schluessel_rufe);
    x86::x_test_rr(p, W32, RDX, RDX);
    wache(u, CC_E);
    liste_an(u, enden, uint32_t(jmp_feld(u)));
    flicken_hier(u, klein);
}

// The end of a second-chance routine: EDX 1 and return; its refusals land after it and return
// with EDX 0. The refusal list is freed.
static void zweit_ende(JitUnit& u, CpBuf& nein) {
    Puf& p = u.code;
    x86::x_mov_r_imm(p, W32, RDX, 1);
    x86::x_ret(p);
    for (uint64_t i = 0; i < nein.len; i++) flicken_hier(u, nein.ptr[i]);
    mem::cp_free(nein);
    x86::x_xor_rr(p, W32, RDX, RDX);
    x86::x_ret(p);
}

void routine_zurueck(JitUnit& u, uint32_t r, bool treffer);
void schluessel_bit(JitUnit& u);

// The frame of a second-chance routine's own-key probe (the caller's return address aligns it):
// G_BIT and G_MIX of the key in R9, as schluessel_bit and prop_map_home make them. RCX, RDX, R10
// and R11 are spent.
static void schluessel_rahmen(JitUnit& u) {
    Puf& p = u.code;
    x86::alu_r_imm(p, ALU_SUB, W64, RSP, G_RAHMEN);
    schluessel_bit(u);
    mov_rr(u, R11, R9);
    mov_rr(u, R10, R9);
    x86::shift_r_imm(p, EXT_SHR, W64, R10, 33);
    x86::alu_rr(p, ALU_XOR, W64, R11, R10);
    konst_op(u, 0xC4CEB9FE1A85EC53ull, [&](const Mem& x) { x86::rm_0f(p, 0, 1, 0xAF, R11, x); });  // IMUL R11, [x]
    mov_rr(u, R10, R11);
    x86::shift_r_imm(p, EXT_SHR, W64, R10, 29);
    x86::alu_rr(p, ALU_XOR, W64, R11, R10);
    konst_op(u, 0xAAAAAAAAAAAAAAABull, [&](const Mem& x) { x86::rm_0f(p, 0, 1, 0xAF, R11, x); });
    mov_rr(u, R10, R11);
    x86::shift_r_imm(p, EXT_SHR, W64, R10, 32);
    x86::alu_rr(p, ALU_XOR, W64, R11, R10);
    mov_mr(u, m(RSP, G_MIX), R11);
}

// The key routine: the memo (interp::jh_schluessel fills it) names the key of an interned record,
// proved by reading the record back from the realm's intern table; k is that record or a string
// of its text, in the entry its length and end units pick. The read itself is
// helper-table entry 50's, as a property read's second chance. A record the memo lacks goes
// through entry 64, which finds its key without making one and fills the memo. Symbols and other
// keys are refused.
void schluessel_routine(JitUnit& u) {
    Puf& p = u.code;
    const uint64_t anfang = pos(u);
    for (uint64_t i = 0; i < u.schluessel_rufe.len; i++) flicken(u, u.schluessel_rufe.ptr[i], anfang);
    CpBuf nein, fehl;
    mem::cp_init(nein);
    mem::cp_init(fehl);
    test_rr(u, RCX);
    liste_an(u, nein, uint32_t(jcc_feld(u, CC_E)));
    x86::alu_m_imm(p, ALU_CMP, W64, m(RCX, O_TAG), int64_t(val::TAG_STRING));
    liste_an(u, nein, uint32_t(jcc_feld(u, CC_NE)));
    // R8 the key of an entry whose record is rec when the intern table's record of its id is rec,
    // else to fehl (RDX, RDI and R11 spent).
    auto im_realm = [&](uint32_t rec) {
        mov_rm(u, RDX, m(R13, int32_t(ko(K_R_INTERN))));
        test_rr(u, RDX);
        liste_an(u, fehl, uint32_t(jcc_feld(u, CC_E)));
        mov_rr(u, RDI, R8);
        x86::shift_r_imm(p, EXT_SHR, W64, RDI, 1);
        x86::alu_r_imm(p, ALU_SUB, W64, RDI, 1);
        mov32_rm(u, R11, m(RDX, V_LEN));
        cmp_rr(u, RDI, R11);
        liste_an(u, fehl, uint32_t(jcc_feld(u, CC_AE)));
        mov32_rm(u, R11, m(RDX, V_HEAD));
        x86::rr(p, 0x01, W64, R11, RDI);  // ADD RDI, R11
        mov_rm(u, RDX, m(RDX, V_DATA));
        cmp_mr(u, mi(RDX, RDI, 0), rec);
        liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
    };
    // The entry by k's length and first and last units, as interp::schluessel_fach picks it.
    constexpr int32_t EINHEITEN = int32_t(sizeof(val::Units));
    mov_rm(u, RDX, m(RCX, S_LEN));
    x86::x_xor_rr(p, W32, R11, R11);
    test_rr(u, RDX);
    const uint64_t leer = jcc_feld(u, CC_E);
    x86::alu_r_imm(p, ALU_CMP, W64, RDX, int64_t(interp::SCHLUESSEL_TEXT_MAX));
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_A)));
    mov_rm(u, RDI, m(RCX, S_UNITS));
    test_rr(u, RDI);
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_E)));
    x86::x_movzx_r_m16(p, R11, m(RDI, EINHEITEN));
    x86::x_movzx_r_m16(p, R8, mem_index(RDI, RDX, 2, EINHEITEN - 2));
    mov_rr(u, RSI, R11);
    x86::shift_r_imm(p, EXT_SHL, W32, R11, 5);
    x86::alu_rr(p, ALU_SUB, W32, R11, RSI);                    // u0 * 31
    x86::x_lea(p, W32, RSI, mem_index(R8, R8, 2, 0));          // ul * 3
    x86::x_lea(p, W32, RSI, mem_index(RSI, R8, 4, 0));         // ul * 7
    x86::alu_rr(p, ALU_ADD, W32, R11, RSI);
    x86::alu_rr(p, ALU_ADD, W32, R11, RDX);
    mov_rr(u, RSI, R11);
    x86::shift_r_imm(p, EXT_SHR, W32, RSI, 4);
    x86::alu_rr(p, ALU_XOR, W32, R11, RSI);
    x86::alu_r_imm(p, ALU_AND, W32, R11, int64_t(interp::SCHLUESSEL_FAECHER - 1));
    x86::alu_rr(p, ALU_ADD, W32, R11, R11);
    flicken_hier(u, leer);
    mov_rm(u, RSI, mem_index(R9, R11, 8, 8 * int32_t(interp::SCHLUESSEL_FACH0)));
    test_rr(u, RSI);
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_E)));
    mov_rm(u, R8, mem_index(R9, R11, 8, 8 * int32_t(interp::SCHLUESSEL_FACH0 + 1)));
    cmp_rr(u, RSI, RCX);
    const uint64_t selbst = jcc_feld(u, CC_E);
    // A key made afresh (a name a lexer built, a concatenation) with the text of the entry's
    // record, which is read only once the intern table proves it alive: the units compared from
    // the end in 8-byte words, the first word last, none past either string's length; fewer than
    // four one by one. RCX, RAX, R9 and R10 stay as they came.
    im_realm(RSI);
    mov_rm(u, RDX, m(RCX, S_LEN));
    x86::rm(p, 0x3B, W64, RDX, m(RSI, S_LEN));  // CMP RDX, [RSI + len]
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
    CpBuf gleich;
    mem::cp_init(gleich);
    test_rr(u, RDX);
    liste_an(u, gleich, uint32_t(jcc_feld(u, CC_E)));
    mov_rm(u, RDI, m(RCX, S_UNITS));
    mov_rm(u, RSI, m(RSI, S_UNITS));
    test_rr(u, RSI);
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_E)));
    x86::alu_r_imm(p, ALU_CMP, W64, RDX, 4);
    const uint64_t kurz = jcc_feld(u, CC_B);
    x86::alu_r_imm(p, ALU_SUB, W64, RDX, 4);
    const uint64_t worte = pos(u);
    mov_rm(u, R11, mem_index(RDI, RDX, 2, EINHEITEN));
    x86::rm(p, 0x3B, W64, R11, mem_index(RSI, RDX, 2, EINHEITEN));
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
    x86::alu_r_imm(p, ALU_SUB, W64, RDX, 4);
    flicken(u, jcc_feld(u, CC_A), worte);
    mov_rm(u, R11, m(RDI, EINHEITEN));
    x86::rm(p, 0x3B, W64, R11, m(RSI, EINHEITEN));
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
    liste_an(u, gleich, uint32_t(jmp_feld(u)));
    flicken_hier(u, kurz);
    const uint64_t einzeln = pos(u);
    x86::x_movzx_r_m16(p, R11, mem_index(RDI, RDX, 2, EINHEITEN - 2));
    x86::rm(p, 0x3B, W16, R11, mem_index(RSI, RDX, 2, EINHEITEN - 2));
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
    x86::alu_r_imm(p, ALU_SUB, W64, RDX, 1);
    flicken(u, jcc_feld(u, CC_NE), einzeln);
    liste_an(u, gleich, uint32_t(jmp_feld(u)));
    // k is the entry's record itself.
    flicken_hier(u, selbst);
    im_realm(RCX);
    for (uint64_t i = 0; i < gleich.len; i++) flicken_hier(u, gleich.ptr[i]);
    mem::cp_free(gleich);
    // An own data property of a plain object or a function (FLAG_KEIN_IC clear) is read here,
    // through the key's probe; the frame keeps the memo and the destination's address.
    {
        CpBuf nicht;
        mem::cp_init(nicht);
        auto weiter = [&](uint32_t cc) { liste_an(u, nicht, uint32_t(jcc_feld(u, cc))); };
        rax_objekt(u, weiter);
        klasse_eigen_testen(u);
        weiter(CC_NE);
        mov_rr(u, RDI, R10);
        mov_rr(u, RSI, R9);
        mov_rr(u, R9, R8);
        schluessel_rahmen(u);
        mov_mr(u, m(RSP, G_KEY), RSI);
        mov_mr(u, m(RSP, G_SLOT), RDI);
        mov_rr(u, RSI, R9);
        CpBuf eigen_fehl;
        mem::cp_init(eigen_fehl);
        u.geteilt = 1;
        schluessel_finden(u, RAX, RSI, 0, eigen_fehl);
        u.geteilt = 0;
        x86::x_test_m_imm(p, W8, m(RCX, P_ATTRS), int64_t(val::ATTR_ACCESSOR));
        liste_an(u, eigen_fehl, uint32_t(jcc_feld(u, CC_NE)));
        mov_rm(u, RCX, m(RCX, P_VALUE));
        mov_rm(u, R10, m(RSP, G_SLOT));
        mov_mr(u, m(R10, 0), RCX);
        routine_zurueck(u, RDX, true);
        // Not an own data property: the helper's read, the site's words as they came.
        for (uint64_t i = 0; i < eigen_fehl.len; i++) flicken_hier(u, eigen_fehl.ptr[i]);
        mem::cp_free(eigen_fehl);
        mov_rr(u, R8, RSI);
        mov_rm(u, R9, m(RSP, G_KEY));
        mov_rm(u, R10, m(RSP, G_SLOT));
        x86::alu_r_imm(p, ALU_ADD, W64, RSP, G_RAHMEN);
        for (uint64_t i = 0; i < nicht.len; i++) flicken_hier(u, nicht.ptr[i]);
        mem::cp_free(nicht);
    }
    // The read into the destination; the push realigns the stack the call unaligned.
    x86::x_push_r(p, R10);
    mov_rr(u, RDI, R13);
    mov_rr(u, RSI, R12);
    mov32_rm(u, RDX, m(R9, 0));
    mov_rr(u, RCX, RAX);
    mov_rr(u, R9, R10);
    ruf_eintrag(u, K_EIGENSCHAFT);
    x86::x_pop_r(p, R10);
    x86::rr(p, 0x89, W32, RAX, RDX);  // MOV EDX, EAX
    x86::x_ret(p);
    // Not in the memo: the helper, which reads it into the memo's value word.
    for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
    mem::cp_free(fehl);
    x86::x_push_r(p, R9);
    x86::x_push_r(p, R10);
    x86::alu_r_imm(p, ALU_SUB, W64, RSP, 8);
    mov_rr(u, R8, RCX);
    mov_rr(u, RDI, R13);
    mov_rr(u, RSI, R12);
    mov32_rm(u, RDX, m(R9, 0));
    mov_rr(u, RCX, RAX);
    ruf_eintrag(u, K_SCHLUESSEL);
    x86::alu_r_imm(p, ALU_ADD, W64, RSP, 8);
    x86::x_pop_r(p, R10);
    x86::x_pop_r(p, R9);
    x86::x_test_rr(p, W32, RAX, RAX);
    liste_an(u, nein, uint32_t(jcc_feld(u, CC_E)));
    mov_rm(u, RCX, m(R9, int32_t(8 * interp::SCHLUESSEL_WERT)));
    mov_mr(u, m(R10, 0), RCX);
    zweit_ende(u, nein);
}

uint64_t zweit_geti(JitUnit& u, uint32_t a, uint32_t b, uint32_t c) {
    CpBuf enden;
    mem::cp_init(enden);
    if (u.schluessel_block != 0 && u.schluessel_benutzt < u.schluessel_zahl) schluessel_lesen(u, a, b, c, enden);
    zwei_laden(u, b, c);
    routine_rufen(u, u.zeichen_rufe);
    uint64_t fertig = 0;
    if (k(K_ELEMENT_LESEN) != 0) {
        x86::alu_r_imm(u.code, ALU_CMP, W32, RDX, 2);
        fertig = jcc_feld(u, CC_NE);
        mov_rr(u, RDI, R13);
        lade(u, RSI, b);
        lade(u, RDX, c);
        x86::x_mov_r_imm(u.code, W64, RCX, int64_t(reinterpret_cast<uint64_t>(u.st->anhang_beweis)));
        ruf_eintrag(u, K_ELEMENT_LESEN);
        x86::x_test_rr(u.code, W32, RAX, RAX);
        wache(u, CC_E);
        x86::rm(u.code, 0x8B, W64, RAX, feld(R13, K_R_UNDEF));
        x86::x_mov_r_imm(u.code, W32, RDX, 1);
        flicken_hier(u, fertig);
    }
    x86::alu_r_imm(u.code, ALU_CMP, W32, RDX, 1);
    wache(u, CC_NE);
    speichere(u, a, RAX);
    for (uint64_t i = 0; i < enden.len; i++) flicken_hier(u, enden.ptr[i]);
    mem::cp_free(enden);
    return 0;
}

// The unit's shared routine of zweit_geti: RAX = the value read from, RCX = the index; EDX 1 and
// RAX the one-unit string (or undefined for an array read past its length or at a hole), EDX 2
// when the array's append proof is to be renewed first, or EDX 0. RCX, RSI and R8 are spent.
void zeichen_routine(JitUnit& u) {
    Puf& p = u.code;
    const uint64_t anfang = pos(u);
    for (uint64_t i = 0; i < u.zeichen_rufe.len; i++) flicken(u, u.zeichen_rufe.ptr[i], anfang);
    CpBuf fehl;
    mem::cp_init(fehl);
    auto nein = [&](uint32_t cc) { liste_an(u, fehl, uint32_t(jcc_feld(u, cc))); };
    x86::x_test_r_imm(p, W8, RCX, 1);
    nein(CC_E);
    x86::x_test_r_imm(p, W8, RAX, 1);
    nein(CC_NE);
    test_rr(u, RAX);
    nein(CC_E);
    x86::alu_m_imm(p, ALU_CMP, W64, m(RAX, O_TAG), int64_t(val::TAG_STRING));
    const uint64_t kein_text = jcc_feld(u, CC_NE);
    x86::shift_r_imm(p, EXT_SAR, W64, RCX, 1);
    // Unsigned: a negative index is past the end too.
    x86::rm(p, 0x3B, W64, RCX, m(RAX, S_LEN));  // CMP RCX, [RAX + len]
    const uint64_t text_dahinter = jcc_feld(u, CC_AE);
    mov_rm(u, RDX, m(RAX, S_UNITS));
    test_rr(u, RDX);
    nein(CC_E);
    x86::x_movzx_r_m16(p, RDX, mem_index(RDX, RCX, 2, int32_t(sizeof(val::Units))));
    x86::alu_r_imm(p, ALU_CMP, W32, RDX, int64_t(val::STR_UNIT_CACHE));
    nein(CC_AE);
    mov_rm(u, RSI, m(R13, R_SMALL_STRS));
    test_rr(u, RSI);
    nein(CC_E);
    x86::rm(p, 0x3B, W32, RDX, m(RSI, V_LEN));  // CMP EDX, [RSI + len]
    nein(CC_AE);
    mov32_rm(u, R8, m(RSI, V_HEAD));
    x86::rr(p, 0x01, W64, R8, RDX);  // ADD RDX, R8
    mov_rm(u, RSI, m(RSI, V_DATA));
    mov_rm(u, RAX, mi(RSI, RDX, 0));
    test_rr(u, RAX);
    nein(CC_E);
    x86::x_mov_r_imm(p, W32, RDX, 1);
    x86::x_ret(p);
    // An array read past its length or at a hole answers undefined when nothing else can hold the
    // index: the array has no own named keys (integrity levels and large indices live there),
    // the index is below 2^31, and the chain is the two objects of the append proof at their
    // versions (their maps hold no index key), each holding fewer elements than the index.
    flicken_hier(u, kein_text);
    x86::alu_m_imm(p, ALU_CMP, W64, m(RAX, O_TAG), int64_t(val::TAG_OBJECT));
    nein(CC_NE);
    x86::alu_m_imm(p, ALU_CMP, W8, m(RAX, O_CLS), int64_t(val::CLS_ARRAY));
    const uint64_t kein_array = jcc_feld(u, CC_NE);
    x86::shift_r_imm(p, EXT_SAR, W64, RCX, 1);
    x86::alu_r_imm(p, ALU_CMP, W64, RCX, 0x7FFFFFFF);
    nein(CC_A);  // unsigned: a negative index too
    mov_rm(u, RDX, m(RAX, O_PROPS));
    test_rr(u, RDX);
    const uint64_t ohne_map = jcc_feld(u, CC_E);
    x86::alu_m_imm(p, ALU_CMP, W32, m(RDX, M_COUNT), 0);
    nein(CC_NE);
    flicken_hier(u, ohne_map);
    x86::rm(p, 0x3B, W64, RCX, m(RAX, O_LENGTH));
    const uint64_t dahinter = jcc_feld(u, CC_AE);
    // Inside the length: a hole (no storage there, or the gap value).
    mov_rm(u, RDX, m(RAX, O_ELEMS));
    test_rr(u, RDX);
    const uint64_t ohne_speicher = jcc_feld(u, CC_E);
    mov32_rm(u, RSI, m(RDX, V_LEN));
    cmp_rr(u, RCX, RSI);
    const uint64_t ausserhalb = jcc_feld(u, CC_AE);
    mov32_rm(u, RSI, m(RDX, V_HEAD));
    x86::alu_rr(p, ALU_ADD, W64, RSI, RCX);
    mov_rm(u, RDX, m(RDX, V_DATA));
    mov_rm(u, RDX, mi(RDX, RSI, 0));
    x86::x_test_r_imm(p, W8, RDX, 1);
    nein(CC_NE);
    test_rr(u, RDX);
    nein(CC_E);
    x86::alu_m_imm(p, ALU_CMP, W64, m(RDX, O_TAG), int64_t(val::TAG_GAP));
    nein(CC_NE);
    flicken_hier(u, dahinter);
    flicken_hier(u, ohne_speicher);
    flicken_hier(u, ausserhalb);
    // A proof of another chain, or none under this collection count, answers EDX 2: the caller
    // has helper-table entry 66 renew it.
    CpBuf alt;
    mem::cp_init(alt);
    auto veraltet = [&](uint32_t cc) { liste_an(u, alt, uint32_t(jcc_feld(u, cc))); };
    static_assert(ANHANG_BEWEIS_WORTE == 6, "the proof's words read below");
    const FestBasis beweis = fest_basis(u, reinterpret_cast<uint64_t>(u.st->anhang_beweis), 8 * ANHANG_BEWEIS_WORTE, R8);
    mov_rm(u, RSI, fest_mem(u, k(K_GC_ZAEHLER), RSI));
    x86::alu_r_imm(p, ALU_ADD, W64, RSI, 1);
    cmp_mr(u, fest_wort(u, beweis, 0), RSI);
    veraltet(CC_NE);
    mov_rm(u, RDX, m(RAX, O_PROTO));
    for (int32_t stufe = 0; stufe < 2; stufe++) {
        cmp_mr(u, fest_wort(u, beweis, 8 + 16 * stufe), RDX);
        veraltet(CC_NE);
        mov32_rm(u, RSI, m(RDX, O_VER));
        cmp_mr(u, fest_wort(u, beweis, 16 + 16 * stufe), RSI);
        veraltet(CC_NE);
        mov_rm(u, RSI, m(RDX, O_ELEMS));
        test_rr(u, RSI);
        const uint64_t leer = jcc_feld(u, CC_E);
        x86::rm(p, 0x3B, W32, RCX, m(RSI, V_LEN));
        nein(CC_B);
        flicken_hier(u, leer);
        mov_rm(u, RDX, m(RDX, O_PROTO));
    }
    test_rr(u, RDX);
    nein(CC_NE);
    x86::rm(p, 0x8B, W64, RAX, feld(R13, K_R_UNDEF));
    x86::x_mov_r_imm(p, W32, RDX, 1);
    x86::x_ret(p);
    for (uint64_t i = 0; i < alt.len; i++) flicken_hier(u, alt.ptr[i]);
    mem::cp_free(alt);
    x86::x_mov_r_imm(p, W32, RDX, 2);
    x86::x_ret(p);
    // R9 = the key of the index in RCX (below 2^20), as the realm's index-key cache holds it; an
    // index past the cache or a key not made yet refuses. RSI and R8 are spent.
    auto index_schluessel = [&]() {
        x86::alu_r_imm(p, ALU_CMP, W64, RCX, int64_t(val::INDEX_KEY_CACHE));
        nein(CC_AE);  // unsigned: a negative index too
        mov_rm(u, RSI, m(R13, R_INDEX_KEYS));
        test_rr(u, RSI);
        nein(CC_E);
        x86::rm(p, 0x3B, W32, RCX, m(RSI, V_LEN));  // CMP ECX, [RSI + len]
        nein(CC_AE);
        mov32_rm(u, R8, m(RSI, V_HEAD));
        x86::rr(p, 0x01, W64, RCX, R8);  // ADD R8, RCX
        mov_rm(u, RSI, m(RSI, V_DATA));
        mov_rm(u, R9, mi(RSI, R8, 0));
        x86::alu_r_imm(p, ALU_SUB, W64, R9, 1);
        nein(CC_B);  // 0: the index's key is not made
    };
    // A string read past its end reads the index's key on String.prototype and Object.prototype,
    // and answers undefined when neither holds it and the chain is those two: String.prototype
    // (whose own string is empty, so no index is its own), then an ordinary object whose
    // prototype is null; both with maps that show every property.
    flicken_hier(u, text_dahinter);
    index_schluessel();
    {
        CpBuf rf;
        mem::cp_init(rf);
        auto rnein = [&](uint32_t cc) { liste_an(u, rf, uint32_t(jcc_feld(u, cc))); };
        schluessel_rahmen(u);
        mov_rr(u, RCX, R9);
        mov_rm(u, R10, m(R13, R_PROTOS));
        test_rr(u, R10);
        rnein(CC_E);
        mov32_rm(u, RDX, m(R10, V_LEN));
        x86::alu_r_imm(p, ALU_CMP, W64, RDX, int64_t(val::PROTO_STRING));
        rnein(CC_BE);
        mov32_rm(u, RDX, m(R10, V_HEAD));
        mov_rm(u, R10, m(R10, V_DATA));
        mov_rm(u, R10, mi(R10, RDX, int32_t(8 * val::PROTO_STRING)));
        for (uint32_t stufe = 0; stufe < 2; stufe++) {
            test_rr(u, R10);
            rnein(CC_E);
            x86::x_test_r_imm(p, W8, R10, 1);
            rnein(CC_NE);
            x86::alu_m_imm(p, ALU_CMP, W64, m(R10, O_TAG), int64_t(val::TAG_OBJECT));
            rnein(CC_NE);
            x86::alu_m_imm(p, ALU_CMP, W8, m(R10, O_CLS), int64_t(stufe == 0 ? val::CLS_STRING : val::CLS_ORDINARY));
            rnein(CC_NE);
            x86::x_test_m_bits(p, m(R10, O_FLAGS), uint32_t(FLAG_KEIN_IC));
            rnein(CC_NE);
            u.geteilt = 1;
            schluessel_fehlt(u, R10, RCX, 0, &rf);
            u.geteilt = 0;
            mov_rm(u, R10, m(R10, O_PROTO));
        }
        test_rr(u, R10);
        rnein(CC_NE);
        x86::rm(p, 0x8B, W64, RAX, feld(R13, K_R_UNDEF));
        routine_zurueck(u, RDX, true);
        for (uint64_t i = 0; i < rf.len; i++) flicken_hier(u, rf.ptr[i]);
        mem::cp_free(rf);
        routine_zurueck(u, RDX, false);
    }
    // An ordinary object or a function (FLAG_KEIN_IC clear, so its map shows every own property):
    // an own data property under the index's key. A missing entry (the chain may hold it) and an
    // accessor refuse.
    flicken_hier(u, kein_array);
    klasse_eigen_testen(u);
    nein(CC_NE);
    x86::shift_r_imm(p, EXT_SAR, W64, RCX, 1);
    index_schluessel();
    schluessel_rahmen(u);
    mov_rr(u, RSI, R9);
    CpBuf eigen_fehl;
    mem::cp_init(eigen_fehl);
    u.geteilt = 1;
    schluessel_finden(u, RAX, RSI, 0, eigen_fehl);
    u.geteilt = 0;
    x86::x_test_m_imm(p, W8, m(RCX, P_ATTRS), int64_t(val::ATTR_ACCESSOR));
    liste_an(u, eigen_fehl, uint32_t(jcc_feld(u, CC_NE)));
    mov_rm(u, RAX, m(RCX, P_VALUE));
    routine_zurueck(u, RDX, true);
    for (uint64_t i = 0; i < eigen_fehl.len; i++) flicken_hier(u, eigen_fehl.ptr[i]);
    mem::cp_free(eigen_fehl);
    routine_zurueck(u, RDX, false);
    zweit_ende(u, fehl);
}

// The second chance of an indexed store, emitted in its slow-path stub: helper-table entry 52
// stores into a hole or past the end of an array (and into an element during a collection
// phase) where no keyed path is needed, and renews the append proof that the store's inline
// append reads. The field returned is the jump taken on its refusal.
uint64_t zweit_seti(JitUnit& u, uint32_t a, uint32_t b, uint32_t c) {
    mov_rr(u, RDI, R13);
    lade(u, RSI, a);
    lade(u, RDX, b);
    lade(u, RCX, c);
    x86::x_mov_r_imm(u.code, W64, R8, int64_t(reinterpret_cast<uint64_t>(u.st->anhang_beweis)));
    ruf_eintrag(u, K_ELEMENT);
    x86::x_test_rr(u.code, W32, RAX, RAX);
    return jcc_feld(u, CC_E);
}

namespace {

constexpr int32_t M_USED = int32_t(offsetof(val::PropTable, used));
constexpr int32_t M_ORDER = int32_t(offsetof(val::PropTable, order));
constexpr int32_t C_SET_HOOK = int32_t(offsetof(interp::InterpCtx, storage_set_hook));
static_assert(sizeof(val::PropTable::used) == 4 && sizeof(val::PropTable::count) == 4 &&
                  sizeof(val::PropTable::keys_seen) == 4,
              "the add reads and bumps 32-bit table words");
static_assert(val::PROP_ORDER_INLINE == 8 && val::PROP_ORDER_BYTES == 256, "order lists the add writes");
constexpr uint64_t ADD_FLAGS = val::OBJ_EXTENSIBLE | val::OBJ_NO_IC | val::OBJ_WATCHED;
static_assert(ADD_FLAGS < (uint64_t(1) << 31), "the flag test is a 32-bit AND");

// A word of the collector's status for the adds: at its absolute address when both words used
// there have one, else through R9, which `laden` loads with the status and which then stays so
// through the add (its other uses of R9 load it again before they are done).
Mem status_wort(JitUnit& u, int32_t disp, bool laden) {
    const uint64_t heap = k(K_GC_STATUS);
    if (fest_direkt(u, heap + H_MARKING) && fest_direkt(u, heap + H_ZAHL)) return fest_direkt_mem(u, heap + uint64_t(disp));
    if (laden) x86::x_mov_r_imm(u.code, W64, R9, int64_t(heap));
    return m(R9, disp);
}

// The receiver's tests of an inline add: RAX the receiver, a plain extensible object with the
// stores' own hook, RDX the cache words, R9 the collector's status word where status_wort needs
// it, no collection phase.
// With `zuerst` (the add ahead of the store's own fast path) also R11 its table, whose keys_seen
// bit of the key (or every bit of `bits`, the keys of a run) must be clear: a table that may hold
// the key already refuses before anything else.
// The add of the store just before on the same register (kette_feld) comes in behind the
// receiver's tests, which it passed and left as they were (an add changes no flags, class or
// hook and allocates nothing), with RAX the receiver, R11 its table, the key's bit tested there,
// and R9 as status_wort needs it; past the cache words' load when that add left them in RDX
// (kette_art 1 or 2), and not here at all with `tief` (the first form takes it, see anfuegen_weg).
void anfuegen_vorab(JitUnit& u, uint32_t a, uint32_t key, bool zuerst, CpBuf& fehl, bool tief = false, uint32_t bits = 0) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, fehl, uint32_t(jcc_feld(u, cc))); };
    if (!u.geteilt) lade(u, RAX, a);
    if (!zuerst || !objekt_bekannt(u, a)) rax_objekt(u, nein);
    if (zuerst) {
        mov_rm(u, R11, m(RAX, O_PROPS));
        test_rr(u, R11);
        nein(CC_E);
        x86::x_test_m_bits(p, m(R11, M_SEEN), uint32_t(bits != 0 ? bits : val::prop_key_bit(key)));
        nein(CC_NE);
    }
    mov32_rm(u, RCX, m(RAX, O_FLAGS));
    x86::alu_r_imm(p, ALU_AND, W32, RCX, int64_t(ADD_FLAGS));
    x86::alu_r_imm(p, ALU_CMP, W32, RCX, int64_t(val::OBJ_EXTENSIBLE));
    nein(CC_NE);
    static_assert(val::CLS_ORDINARY == 0 && val::CLS_FUNCTION == 2, "class test below");
    x86::x_test_m_imm(p, W8, m(RAX, O_CLS), -3);  // a class other than 0 and 2
    nein(CC_NE);
    // The hook of the frame's context (RBP in generated code), compared in place when its
    // record's address sign-extends from 32 bits, else with the address in R9 (a lea from RIP
    // when the record lies within the code's reach).
    const uint64_t haken = reinterpret_cast<uint64_t>(&interp::storage_set_stub_rec);
    if (int64_t(haken) == int64_t(int32_t(haken))) {
        x86::alu_m_imm(p, ALU_CMP, W64, m(RBP, C_SET_HOOK), int64_t(haken));
    } else {
        x86::x_mov_r_imm(p, W64, R9, int64_t(haken));
        cmp_mr(u, m(RBP, C_SET_HOOK), R9);
    }
    nein(CC_NE);
    x86::alu_m_imm(p, ALU_CMP, W64, status_wort(u, H_MARKING, true), 0);
    nein(CC_NE);
    const bool kette = zuerst && u.kette_feld != 0 && u.kette_reg == a && u.kette_at + 2 == u.akt;
    if (kette && u.kette_art == 0) {
        flicken_hier(u, u.kette_feld);
        u.kette_feld = 0;
    }
    ic_basis(u);
    if (kette && u.kette_art != 0 && !tief) {
        flicken_hier(u, u.kette_feld);
        u.kette_feld = 0;
    }
}

// The add of a store site's add form in machine code, as bc_add_probe proves and makes it: a
// plain extensible receiver with a table, its prototype and the chain's versions as the slot
// holds them, the landing slot empty with room to spare and every slot from the key's home to it
// taken by other keys; the table's order list in bytes (at most 256 slots); no collection phase
// (the value's store is the barrier's plain path). Any other case jumps to a field in fehl with
// nothing changed.
//
// With `zuerst` (the add ahead of the store's own fast path) a receiver whose table may hold the
// key already (its keys_seen bit set) refuses before anything else.
void anfuegen_inline(JitUnit& u, uint32_t a, uint32_t b, uint32_t key, uint32_t slot, CpBuf& fehl, bool zuerst = false) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, fehl, uint32_t(jcc_feld(u, cc))); };
    anfuegen_vorab(u, a, key, zuerst, fehl);
    // A form whose prototype and chain versions hold: the site's own, or one of its further
    // slots' (their numbers known now; the forms are read when the code runs). The shared
    // routine walks them as its frame names them: R11 the slot's words, RSI the next further
    // slot's, R9D how many are left.
    uint32_t wege[bc::ADD_WAYS] = {slot}, n_wege = 1;
    const uint32_t mehr = u.geteilt || u.bc == nullptr ? bc::NO_IC : bc::ic_add_ways_of(*u.bc, slot - 1);
    for (uint32_t i = 0; mehr != bc::NO_IC && i + 1 < bc::ADD_WAYS; i++) wege[n_wege++] = mehr + i + 1;
    uint64_t kopf_wege = 0;
    CpBuf naechster;
    mem::cp_init(naechster);
    if (u.geteilt) {
        mov_rr(u, R11, RDX);
        x86::alu_rr(p, ALU_XOR, W32, R9, R9);
        mov32_rm(u, RSI, m(RSP, G_WEGE));
        x86::x_test_rr(p, W32, RSI, RSI);
        const uint64_t keine = jcc_feld(u, CC_E);
        x86::rm(p, 0x2B, W64, RDX, m(RSP, G_IC));  // SUB RDX, [RSP + G_IC]: the cache words
        x86::alu_r_imm(p, ALU_SUB, W64, RSI, 1);
        x86::shift_r_imm(p, EXT_SHL, W64, RSI, 5);
        x86::alu_rr(p, ALU_ADD, W64, RSI, RDX);
        x86::x_mov_r_imm(p, W32, R9, int64_t(bc::ADD_WAYS - 1));
        flicken_hier(u, keine);
        kopf_wege = pos(u);
    }
    const uint32_t basis = u.geteilt ? R11 : RDX;
    CpBuf bewiesen;
    mem::cp_init(bewiesen);
    for (uint32_t w = 0; w < n_wege; w++) {
        const uint32_t sl = wege[w];
        CpBuf weiter;
        mem::cp_init(weiter);
        CpBuf& zuletzt = u.geteilt ? naechster : fehl;
        auto sonst = [&](uint32_t cc) { liste_an(u, w + 1 == n_wege ? zuletzt : weiter, uint32_t(jcc_feld(u, cc))); };
        mov32_rm(u, R8, m(basis, ic_off(sl, 4)));
        x86::alu_r_imm(p, ALU_CMP, W32, R8, 256);
        sonst(CC_B);
        // The prototype and the chain's versions up to the slot's depth.
        mov_rm(u, RCX, m(RAX, O_PROTO));
        x86::rm(p, 0x3B, W64, RCX, m(basis, ic_off(sl, 0)));
        sonst(CC_NE);
        x86::rr(p, 0x89, W32, R8, RDI);
        x86::alu_r_imm(p, ALU_AND, W32, RDI, 7);
        x86::alu_r_imm(p, ALU_CMP, W32, RDI, int64_t(interp::IC_ADD_DEPTH));
        sonst(CC_A);
        for (uint32_t i = 0; i < interp::IC_ADD_DEPTH; i++) {
            x86::alu_r_imm(p, ALU_CMP, W32, RDI, int64_t(i));
            liste_an(u, bewiesen, uint32_t(jcc_feld(u, CC_BE)));
            test_rr(u, RCX);
            sonst(CC_E);
            mov32_rm(u, R10, m(RCX, O_VER));
            x86::rm(p, 0x3B, W32, R10, m(basis, ic_off(sl, interp::IC_ADD_VER_WORD[i])));
            sonst(CC_NE);
            mov_rm(u, RCX, m(RCX, O_PROTO));
        }
        liste_an(u, bewiesen, uint32_t(jmp_feld(u)));
        for (uint64_t i = 0; i < weiter.len; i++) flicken_hier(u, weiter.ptr[i]);
        mem::cp_free(weiter);
    }
    if (u.geteilt) {
        // The next further slot, while one is left.
        for (uint64_t i = 0; i < naechster.len; i++) flicken_hier(u, naechster.ptr[i]);
        x86::alu_r_imm(p, ALU_SUB, W32, R9, 1);
        liste_an(u, fehl, uint32_t(jcc_feld(u, CC_B)));
        mov_rr(u, R11, RSI);
        x86::alu_r_imm(p, ALU_ADD, W64, RSI, 32);
        flicken(u, jmp_feld(u), kopf_wege);
    }
    mem::cp_free(naechster);
    for (uint64_t i = 0; i < bewiesen.len; i++) flicken_hier(u, bewiesen.ptr[i]);
    mem::cp_free(bewiesen);
    // R11 = the table, R10 = its cap. The landing slot is found here, not taken from the slot:
    // receivers of one site whose tables differ in size (presized from different hints) add
    // inline all the same.
    mov_rm(u, R11, m(RAX, O_PROPS));
    test_rr(u, R11);
    nein(CC_E);
    mov32_rm(u, R10, m(R11, M_CAP));
    x86::alu_r_imm(p, ALU_CMP, W64, R10, int64_t(val::PROP_ORDER_BYTES));
    nein(CC_A);
    test_rr(u, R10);
    nein(CC_E);
    // (used + 1) * 4 <= cap * 3, or <= cap * 4 in a table that may fill (prop_map_room): no growth,
    // so an empty slot is left on the probe's way.
    static_assert(val::prop_map_room(val::PROP_FULL_CAP) == val::PROP_FULL_CAP &&
                      val::prop_map_room(2 * val::PROP_FULL_CAP) == 2 * val::PROP_FULL_CAP / 4 * 3,
                  "the room the add tests");
    mov32_rm(u, RCX, m(R11, M_USED));
    x86::alu_r_imm(p, ALU_ADD, W64, RCX, 1);
    x86::shift_r_imm(p, EXT_SHL, W64, RCX, 2);
    x86::x_lea(p, W64, R9, mem_index(R10, R10, 2, 0));
    x86::alu_r_imm(p, ALU_CMP, W64, R10, int64_t(val::PROP_FULL_CAP));
    const uint64_t gross = jcc_feld(u, CC_A);
    x86::alu_rr(p, ALU_ADD, W64, R9, R10);
    flicken_hier(u, gross);
    cmp_rr(u, RCX, R9);
    nein(CC_A);
    // The put's probe: from the key's home past every taken slot (another key, or a deleted one,
    // which a put never fills) to the first empty one, where the key lands; the key itself on
    // the way refuses. At most cap slots are looked at.
    if (u.geteilt) {
        mov_rm(u, R8, m(RSP, G_KEY));
        mov_rm(u, RCX, m(RSP, G_MIX));
    } else {
        x86::x_mov_r_imm(p, W64, R8, int64_t(key));
        x86::x_mov_r_imm(p, W64, RCX, int64_t(val::prop_map_home(key, 0)));  // the whole hash
    }
    x86::rr(p, 0x89, W64, R10, R9);
    x86::alu_r_imm(p, ALU_SUB, W64, R9, 1);
    x86::alu_rr(p, ALU_AND, W64, RCX, R9);
    x86::rr(p, 0x89, W64, R10, RSI);
    const uint64_t kopf = pos(u);
    x86::rr(p, 0x89, W64, RCX, RDX);
    x86::shift_r_imm(p, EXT_SHL, W64, RDX, 5);
    mov_rm(u, RDX, mem_index(R11, RDX, 1, 0));
    test_rr(u, RDX);
    const uint64_t gelandet = jcc_feld(u, CC_E);
    cmp_rr(u, RDX, R8);
    nein(CC_E);
    x86::alu_r_imm(p, ALU_ADD, W64, RCX, 1);
    x86::alu_rr(p, ALU_AND, W64, RCX, R9);
    x86::alu_r_imm(p, ALU_SUB, W64, RSI, 1);
    flicken(u, jcc_feld(u, CC_NE), kopf);
    liste_an(u, fehl, uint32_t(jmp_feld(u)));
    flicken_hier(u, gelandet);
    // RSI = the landing slot, RDI = its offset.
    x86::rr(p, 0x89, W64, RCX, RSI);
    x86::rr(p, 0x89, W64, RCX, RDI);
    x86::shift_r_imm(p, EXT_SHL, W64, RDI, 5);
    static_assert(val::PROP_SLOT_WORDS * 8 == 32, "slot s at s << 5");
    // The add, as obj_add_proved makes it (no watched receiver, no collection phase).
    x86::alu_m_imm(p, ALU_ADD, W32, m(RAX, O_VER), 1);
    x86::x_lea(p, W64, RDI, mem_index(R11, RDI, 1, 0));
    mov_mr(u, m(RDI, 0), R8);
    if (u.geteilt) mov32_rm(u, RCX, m(RSP, G_BIT));
    else x86::x_mov_r_imm(p, W32, RCX, int64_t(val::prop_key_bit(key)));
    x86::rm(p, 0x09, W32, RCX, m(R11, M_SEEN));  // OR [table + keys_seen], ECX
    if (u.geteilt) mov32_rm(u, RCX, m(RSP, G_EIGEN));
    else x86::x_mov_r_imm(p, W32, RCX, int64_t(val::prop_own_bit(key)));
    x86::rm(p, 0x09, W32, RCX, m(RAX, O_OWN));  // OR [object + own_seen], ECX
    if (u.geteilt) {
        mov_rm(u, RDX, m(RSP, G_AUS));
        mov_rm(u, RDX, m(RDX, 0));
    } else {
        lade(u, RDX, b);
    }
    mov_mr(u, m(RDI, 8), RDX);
    x86::alu_m_imm(p, ALU_ADD, W64, fest_mem(u, k(K_GC_STATUS) + H_ZAHL, R9), 1);
    x86::x_mov_m_imm(p, W64, m(RDI, 24), int64_t(val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE));
    x86::alu_m_imm(p, ALU_ADD, W32, m(R11, M_USED), 1);
    x86::alu_m_imm(p, ALU_ADD, W32, m(R11, M_COUNT), 1);
    // The order list: in the header up to 8 slots, else in bytes behind the slots.
    x86::x_lea(p, W64, RCX, m(R11, M_ORDER));
    x86::rr(p, 0x89, W64, R10, RDX);
    x86::shift_r_imm(p, EXT_SHL, W64, RDX, 5);
    x86::alu_rr(p, ALU_ADD, W64, RDX, R11);
    x86::alu_r_imm(p, ALU_CMP, W64, R10, int64_t(val::PROP_ORDER_INLINE));
    x86::x_cmov_rr(p, CC_A, W64, RCX, RDX);
    x86::x_movzx_r_m8(p, RDX, m(RCX, 0));
    x86::rm(p, 0x88, W8, RSI, mem_index(RCX, RDX, 1, 1));
    x86::alu_m_imm(p, ALU_ADD, W8, m(RCX, 0), 1);
}


// anfuegen_inline ahead of the store's fast path for a site whose form's word 4 was w4 when the
// code was made (a table of at most PROP_FULL_CAP slots, a chain of at most IC_ADD_DEPTH): with
// the key's absence proved first (its keys_seen bit clear), the form unchanged, the table of
// that size with room for one more key, every slot from the key's home to the form's landing
// slot taken and that one empty, the add needs no probe, and its stores have fixed places.
// mov qword [basis + disp], key: the immediate form when the key sign-extends from 32 bits,
// else through R8.
void wort_key(JitUnit& u, uint32_t basis, int32_t disp, uint64_t key) {
    if (int64_t(key) == int64_t(int32_t(key))) {
        x86::x_mov_m_imm(u.code, W64, m(basis, disp), int64_t(key));
        return;
    }
    x86::x_mov_r_imm(u.code, W64, R8, int64_t(key));
    mov_mr(u, m(basis, disp), R8);
}

bool anfuegen_fest_tauglich(uint32_t w4) {
    const uint64_t cap = uint64_t(1) << ((w4 >> 3) & 31), s = (w4 >> interp::IC_ADD_SLOT_SHIFT) - 1;
    return w4 >= (uint32_t(1) << interp::IC_ADD_SLOT_SHIFT) && (w4 & 7) <= interp::IC_ADD_DEPTH && cap >= val::PROP_MAP_FIRST && cap <= val::PROP_FULL_CAP &&
           s != 0 && s < cap;
}


// One form of anfuegen_fest after anfuegen_vorab: slot's, whose word 4 was w4 when the code was
// made. A refusal jumps to a field in fehl with RAX, R11, RDX and R9 as they came. RDX stays the
// cache words; a form of depth 1 or more leaves RCX the receiver's prototype and R10D its
// version, loaded ahead of the form's own words together with the table's size test (with depth
// 2 or more also RSI and EDI the next prototype's), and with `kette` the add of the store before
// (kette_art 2 or 3, the same size) comes in behind the loads it left.
void anfuegen_weg(JitUnit& u, uint32_t b, uint32_t key, uint32_t slot, uint32_t w4, CpBuf& fehl, bool kette = false) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, fehl, uint32_t(jcc_feld(u, cc))); };
    const uint64_t cap = uint64_t(1) << ((w4 >> 3) & 31), s = (w4 >> interp::IC_ADD_SLOT_SHIFT) - 1, tiefe = w4 & 7;
    const int32_t at = int32_t(32 * s);
    auto groesse = [&] {
        x86::alu_m_imm(p, ALU_CMP, W32, m(R11, M_CAP), int64_t(cap));
        nein(CC_NE);
    };
    auto kette_hier = [&] {
        flicken_hier(u, u.kette_feld);
        u.kette_feld = 0;
    };
    if (tiefe != 0) {
        mov_rm(u, RCX, m(RAX, O_PROTO));
        test_rr(u, RCX);
        nein(CC_E);
        mov32_rm(u, R10, m(RCX, O_VER));
        groesse();
        if (kette && (u.kette_art != 3 || tiefe < 2)) kette_hier();
        // A form this deep needs the next prototype (the form's word then ensures it).
        if (tiefe >= 2) {
            mov_rm(u, RSI, m(RCX, O_PROTO));
            test_rr(u, RSI);
            nein(CC_E);
            mov32_rm(u, RDI, m(RSI, O_VER));
            if (kette && u.kette_feld != 0) kette_hier();
        }
    }
    x86::alu_m_imm(p, ALU_CMP, W32, m(RDX, ic_off(slot, 4)), int64_t(w4));
    nein(CC_NE);
    // The prototype and the chain's versions up to the form's depth; past the first prototype
    // the walk goes on in RSI and EDI, so that RCX and R10D stay the first one's.
    if (tiefe == 0) mov_rm(u, RCX, m(RAX, O_PROTO));
    x86::rm(p, 0x3B, W64, RCX, m(RDX, ic_off(slot, 0)));
    nein(CC_NE);
    for (uint32_t i = 0; i < tiefe; i++) {
        const uint32_t pr = i == 0 ? RCX : RSI, vr = i == 0 ? R10 : RDI;
        if (i >= 2) {
            mov_rm(u, RSI, m(RSI, O_PROTO));
            test_rr(u, RSI);
            nein(CC_E);
            mov32_rm(u, vr, m(pr, O_VER));
        }
        x86::rm(p, 0x3B, W32, vr, m(RDX, ic_off(slot, interp::IC_ADD_VER_WORD[i])));
        nein(CC_NE);
    }
    // The table: that size, room, the way from the key's home to the landing slot.
    if (tiefe == 0) groesse();
    static_assert(val::prop_map_room(val::PROP_FULL_CAP) == val::PROP_FULL_CAP, "small tables may fill");
    x86::alu_m_imm(p, ALU_CMP, W32, m(R11, M_USED), int64_t(cap - 1));
    nein(CC_A);
    uint64_t weg = 0;
    // Slot 0 is the header, its key word the deleted mark in every table: taken.
    static_assert(offsetof(val::PropTable, mark) == 0, "the header's mark is slot 0's key word");
    for (uint64_t i = val::prop_map_home(key, cap); i != s && weg < cap; i = (i + 1) & (cap - 1), weg++) {
        if (i == 0) continue;
        x86::alu_m_imm(p, ALU_CMP, W64, m(R11, int32_t(32 * i)), 0);
        nein(CC_E);
    }
    if (weg == cap) liste_an(u, fehl, uint32_t(jmp_feld(u)));
    x86::alu_m_imm(p, ALU_CMP, W64, m(R11, at), 0);
    nein(CC_NE);
    // The add, as obj_add_proved makes it; the order list in the header.
    static_assert(val::PROP_FULL_CAP <= val::PROP_ORDER_INLINE, "small tables list their order in the header");
    x86::alu_m_imm(p, ALU_ADD, W32, m(RAX, O_VER), 1);
    wort_key(u, R11, at, key);
    x86::alu_m_imm(p, ALU_OR, W32, m(R11, M_SEEN), int64_t(val::prop_key_bit(key)));
    x86::alu_m_imm(p, ALU_OR, W32, m(RAX, O_OWN), int64_t(val::prop_own_bit(key)));
    lade(u, R8, b);
    mov_mr(u, m(R11, at + 8), R8);
    x86::alu_m_imm(p, ALU_ADD, W64, status_wort(u, H_ZAHL, false), 1);
    x86::x_mov_m_imm(p, W64, m(R11, at + 24), int64_t(val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE));
    x86::alu_m_imm(p, ALU_ADD, W32, m(R11, M_USED), 1);
    x86::alu_m_imm(p, ALU_ADD, W32, m(R11, M_COUNT), 1);
    x86::x_movzx_r_m8(p, R8, m(R11, M_ORDER));
    x86::x_mov_m_imm(p, W8, mem_index(R11, R8, 1, M_ORDER + 1), int64_t(s));
    x86::alu_m_imm(p, ALU_ADD, W8, m(R11, M_ORDER), 1);
}

// The add through the forms of slots[0..n) (word 4 of each as w4s held it when the code was
// made), tried in that order: each form proves the add by itself. Falls through when one made
// it; a refusal of all jumps to a field in fehl with nothing changed.
// With `tief` the add of the store before comes in inside the first form (anfuegen_weg).
void anfuegen_fest(JitUnit& u, uint32_t a, uint32_t b, uint32_t key, const uint32_t* slots, const uint32_t* w4s,
                   uint32_t n, CpBuf& fehl, bool tief = false) {
    anfuegen_vorab(u, a, key, true, fehl, tief);
    CpBuf fertig;
    mem::cp_init(fertig);
    for (uint32_t i = 0; i < n; i++) {
        if (i + 1 == n) {
            anfuegen_weg(u, b, key, slots[i], w4s[i], fehl, tief && i == 0);
            break;
        }
        CpBuf weiter;
        mem::cp_init(weiter);
        anfuegen_weg(u, b, key, slots[i], w4s[i], weiter, tief && i == 0);
        liste_an(u, fertig, uint32_t(jmp_feld(u)));
        for (uint64_t j = 0; j < weiter.len; j++) flicken_hier(u, weiter.ptr[j]);
        mem::cp_free(weiter);
    }
    for (uint64_t j = 0; j < fertig.len; j++) flicken_hier(u, fertig.ptr[j]);
    mem::cp_free(fertig);
}

}  // namespace

// The second chance of a property store that adds its key: helper-table entry 55 adds it
// through the site's add form, after the shared inline add; its refusal and the cold
// instruction are the shared routine's (ZWEIT_FERTIG).
uint64_t zweit_setp(JitUnit& u, uint32_t w, uint32_t a, uint32_t b, uint32_t key) {
    const uint32_t slot = u.bc != nullptr ? ic_von(u.bc, u.akt) : 0;
    uint64_t treffer = 0;
    CpBuf fehl;
    mem::cp_init(fehl);
    if (slot != 0 && k(K_GC_STATUS) != 0 && g_add_inline != 0) {
        // The add through the unit's shared routine: RAX the receiver, R8 the value's address,
        // R9D the key, R10D the offset of the slot's words, R11 the key's home-slot mix, EDX its
        // key bit, ECX the first further slot (0 none); EDX 1 when added.
        const uint32_t mehr = u.bc == nullptr ? bc::NO_IC : bc::ic_add_ways_of(*u.bc, slot - 1);
        lade(u, RAX, a);
        x86::x_lea(u.code, W64, R8, reg_mem(b));
        x86::x_mov_r_imm(u.code, W32, R9, int64_t(key));
        x86::x_mov_r_imm(u.code, W32, R10, int64_t(ic_off(slot, 0)));
        x86::x_mov_r_imm(u.code, W64, R11, int64_t(heim_mix(key)));
        // The key's bit and its own bit (for the frame's G_BIT and G_EIGEN) in one word.
        x86::x_mov_r_imm(u.code, W64, RDX, int64_t(uint64_t(val::prop_key_bit(key)) | uint64_t(val::prop_own_bit(key)) << 32));
        x86::x_mov_r_imm(u.code, W32, RCX, int64_t(mehr == bc::NO_IC ? 0 : mehr + 1));
        routine_rufen(u, u.anfuegen_rufe);
        x86::x_test_rr(u.code, W32, RDX, RDX);
        treffer = jcc_feld(u, CC_NE);
    }
    for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
    mem::cp_free(fehl);
    hk_ruf(u, HK_SETP, w, key, u.akt + 2);
    if (treffer != 0) flicken_hier(u, treffer);
    return ZWEIT_FERTIG;
}

// Whether the add of the store at u.akt may jump into the add of the next instruction: a store
// on the same register with a cache, both on the straight line of ordinary code.
static bool kette_moeglich(const JitUnit& u, uint32_t a) {
    const uint64_t n = u.akt + 2;
    if (u.geteilt || u.bc == nullptr || n + 1 >= u.end || n + 1 >= u.bc_worte_len) return false;
    const uint64_t i = (u.akt - u.start) / 2;
    for (uint64_t j : {i, i + 1})
        if (j < u.xmm_art.len && u.xmm_art.ptr[j] != 0) return false;
    const uint32_t w = u.bc_worte[n];
    return (w & 255) == bc::OP_SETP && ((w >> 8) & 255) == a && ic_von(u.bc, n) != 0;
}

// The spill word that carries an add's receiver to a later store on it (JitUnit::kette_fern).
constexpr int32_t KETTE_WORT = 8;
// The longest stretch between the two stores, in instructions.
constexpr uint64_t KETTE_FERN_MAX = 8;

// Whether the add of the store at u.akt may hand its proofs to a later store on register a: the
// position of that store (with a cache), or 0. Between the two only moves and constant loads into
// other registers and forward jumps that stay within the stretch (their tests of a value's truth
// call nothing that runs script or allocates); no jump from elsewhere lands in it or on the later
// store, and no double is handed over unboxed. Nothing there touches an object or starts a
// collection, so what the add proved of its receiver holds at the later store as it was.
static uint64_t kette_fern_ziel(const JitUnit& u, uint32_t a) {
    if (u.geteilt || u.bc == nullptr || u.st == nullptr) return 0;
    const uint64_t von = u.akt + 2;
    uint64_t bis = 0;
    for (uint64_t at = von; at + 1 < u.end && at + 1 < u.bc_worte_len && at < von + 2 * KETTE_FERN_MAX; at += 2) {
        const uint32_t w = u.bc_worte[at], op = w & 255, r = (w >> 8) & 255;
        const uint64_t ziel = u.bc_worte[at + 1];
        if (op == bc::OP_SETP) {
            const uint32_t sl = ic_von(u.bc, at);
            if (r == a && at > von && sl != 0 && ic_jetzt(u, sl, 4) >= 256) bis = at;
            break;
        }
        if ((op == bc::OP_MOV || op == bc::OP_LDK || op == bc::OP_LDUNDEF) && r != a) continue;
        if ((op == bc::OP_JF || op == bc::OP_JT || op == bc::OP_JMP) && ziel > at) continue;
        return 0;
    }
    if (bis == 0) return 0;
    for (uint64_t at = u.akt; at <= bis; at += 2) {
        const uint64_t i = (at - u.start) / 2;
        if (i < u.xmm_art.len && u.xmm_art.ptr[i] != 0) return 0;
    }
    for (uint64_t at = u.start; at + 1 < u.end && at + 1 < u.bc_worte_len; at += 2) {
        const uint32_t op = u.bc_worte[at] & 255;
        if (!traegt_ziel(op)) continue;
        const uint64_t ziel = u.bc_worte[at + 1];
        if (at >= von && at < bis) {
            if (ziel <= at || ziel > bis) return 0;
        } else if (ziel >= von && ziel <= bis) {
            return 0;
        }
    }
    return bis;
}

// One store of a run of adds (anfuegen_lauf): its position, its cache slot, that slot's word 4
// when the code was made, its key, its value's register and its landing slot.
struct LaufAdd {
    uint64_t at;
    uint32_t slot;
    uint32_t w4;
    uint32_t key;
    uint32_t b;
    uint64_t s;
};
static_assert(LAUF_MAX + 1 == val::PROP_FULL_CAP, "a run fills a table of PROP_FULL_CAP slots but one");
// The longest run, in instructions.
constexpr uint64_t LAUF_SCHRITTE = 32;

// Whether the stretch from the first of the n stores in l to the last is entered only at the
// first and its jumps stay inside it, passing none of the stores by.
static bool lauf_dicht(const JitUnit& u, const LaufAdd* l, uint32_t n) {
    const uint64_t von = l[0].at, bis = l[n - 1].at;
    for (uint64_t at = u.start; at + 1 < u.end && at + 1 < u.bc_worte_len; at += 2) {
        const uint32_t op = u.bc_worte[at] & 255;
        if (!traegt_ziel(op)) continue;
        const uint64_t ziel = u.bc_worte[at + 1];
        if (at >= von && at < bis) {
            if (ziel <= at || ziel > bis) return false;
            for (uint32_t k = 0; k < n; k++)
                if (l[k].at > at && l[k].at < ziel) return false;
        } else if (ziel > von && ziel <= bis) {
            return false;
        }
    }
    return true;
}

// The run of adds that starts with the store at u.akt: it and the later stores on register a,
// with nothing between them but moves and constant loads into other registers and forward jumps
// that stay in the run (whose tests of a value's truth run no script and allocate nothing), each
// store with an add form of one table size and a chain of at most two prototypes, their keys and
// landing slots distinct, none landing where an earlier one's probe must find a key; no jump
// from elsewhere lands behind the first store, no double is handed over unboxed. Nothing touches
// an object or allocates between two of them, so the tests of the first one and the forms'
// proofs, taken on the table as it was before it, prove them all. Answers how many are in l (1:
// no run), and in `direkt` how many of them follow each other from the first.
static uint32_t lauf_finden(const JitUnit& u, uint32_t a, LaufAdd* l, uint32_t& direkt) {
    direkt = 1;
    if (u.geteilt || u.bc == nullptr) return 1;
    uint32_t n = 0;
    uint64_t cap = 0;
    for (uint64_t at = u.akt; n < LAUF_MAX && at + 1 < u.end && at + 1 < u.bc_worte_len && at < u.akt + 2 * LAUF_SCHRITTE;
         at += 2) {
        const uint32_t w = u.bc_worte[at], op = w & 255, r = (w >> 8) & 255;
        const uint64_t i = (at - u.start) / 2;
        if (i < u.xmm_art.len && u.xmm_art.ptr[i] != 0) break;
        if ((op == bc::OP_MOV || op == bc::OP_LDK || op == bc::OP_LDUNDEF) && r != a) continue;
        if ((op == bc::OP_JF || op == bc::OP_JT || op == bc::OP_JMP) && u.bc_worte[at + 1] > at) continue;
        if (op != bc::OP_SETP || r != a) break;
        const uint32_t slot = ic_von(u.bc, at), w4 = ic_jetzt(u, slot, 4), key = u.bc_worte[at + 1];
        if (slot == 0 || !anfuegen_fest_tauglich(w4) || (w4 & 7) > 2) break;
        const uint64_t c = uint64_t(1) << ((w4 >> 3) & 31), s = (w4 >> interp::IC_ADD_SLOT_SHIFT) - 1;
        if (n != 0 && c != cap) break;
        bool passt = n + 1 < c;
        for (uint32_t j = 0; j < n && passt; j++) passt = l[j].key != key && l[j].s != s;
        // The probe's way reaches the landing slot (its slots are tested before the first add,
        // those an earlier one fills known taken).
        uint64_t weg = 0;
        for (uint64_t h = val::prop_map_home(key, c); h != s && weg < c; h = (h + 1) & (c - 1)) weg++;
        if (!passt || weg == c) break;
        // Nor may a later landing slot lie on an earlier probe's way.
        for (uint32_t j = 0; j < n && passt; j++) {
            weg = 0;
            for (uint64_t h = val::prop_map_home(l[j].key, c); h != l[j].s && weg < c; h = (h + 1) & (c - 1), weg++)
                passt = passt && h != s;
        }
        if (!passt) break;
        cap = c;
        l[n++] = LaufAdd{at, slot, w4, key, (w >> 16) & 255, s};
    }
    while (n >= 2 && !lauf_dicht(u, l, n)) n--;
    if (n < 2) return 1;
    while (direkt < n && l[direkt].at == u.akt + 2 * direkt) direkt++;
    // The later stores count on the spill word (kette_fern_ziel's condition).
    if (direkt < n && u.st == nullptr) n = direkt;
    return n < 2 ? 1 : n;
}

// The adds of a run (lauf_finden) as one: the receiver's tests once, every form's words, the
// table's room for all of them and every landing slot tested before the first store, then the
// keys, with the version, the tables' counters and bits and the order list written once. The
// values of the first `direkt` stores are stored here, the later ones' keys hold undefined until
// their stores, which the spill word sends past their adds. A refusal jumps to a field in fehl
// with nothing changed; the fast path ends in the jump answered.
static uint64_t anfuegen_lauf(JitUnit& u, uint32_t a, const LaufAdd* l, uint32_t n, uint32_t direkt, CpBuf& fehl) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, fehl, uint32_t(jcc_feld(u, cc))); };
    uint32_t bits = 0, eigen = 0, tiefe = 0;
    for (uint32_t k = 0; k < n; k++) {
        bits |= val::prop_key_bit(l[k].key);
        eigen |= val::prop_own_bit(l[k].key);
        tiefe = tiefe > (l[k].w4 & 7) ? tiefe : (l[k].w4 & 7);
    }
    // The add of the store before comes in behind the receiver's tests with the first key's bit
    // tested: the other keys' bits are tested behind it.
    const bool kette = u.kette_feld != 0 && u.kette_reg == a && u.kette_at + 2 == u.akt;
    anfuegen_vorab(u, a, l[0].key, true, fehl, false, kette ? 0 : bits);
    if (kette) {
        x86::x_test_m_bits(p, m(R11, M_SEEN), uint32_t(bits));
        nein(CC_NE);
    }
    const uint64_t cap = uint64_t(1) << ((l[0].w4 >> 3) & 31);
    x86::alu_m_imm(p, ALU_CMP, W32, m(R11, M_CAP), int64_t(cap));
    nein(CC_NE);
    // The prototype in RCX, its version in R10D, the next one and its version in RSI and EDI.
    mov_rm(u, RCX, m(RAX, O_PROTO));
    if (tiefe >= 1) {
        test_rr(u, RCX);
        nein(CC_E);
        mov32_rm(u, R10, m(RCX, O_VER));
    }
    if (tiefe >= 2) {
        mov_rm(u, RSI, m(RCX, O_PROTO));
        test_rr(u, RSI);
        nein(CC_E);
        mov32_rm(u, RDI, m(RSI, O_VER));
    }
    for (uint32_t k = 0; k < n; k++) {
        x86::alu_m_imm(p, ALU_CMP, W32, m(RDX, ic_off(l[k].slot, 4)), int64_t(l[k].w4));
        nein(CC_NE);
        x86::rm(p, 0x3B, W64, RCX, m(RDX, ic_off(l[k].slot, 0)));
        nein(CC_NE);
        for (uint32_t i = 0; i < (l[k].w4 & 7); i++) {
            x86::rm(p, 0x3B, W32, i == 0 ? R10 : RDI, m(RDX, ic_off(l[k].slot, interp::IC_ADD_VER_WORD[i])));
            nein(CC_NE);
        }
    }
    // The probes' ways: what an earlier add of the run fills is known taken. Slot 0, the
    // header, is always taken.
    auto gefuellt = [&](uint32_t k, uint64_t h) {
        bool ja = h == 0;
        for (uint32_t j = 0; j < k; j++) ja = ja || l[j].s == h;
        return ja;
    };
    bool bekannt = true;
    for (uint32_t k = 0; k < n; k++)
        for (uint64_t h = val::prop_map_home(l[k].key, cap); h != l[k].s; h = (h + 1) & (cap - 1))
            bekannt = bekannt && gefuellt(k, h);
    if (bekannt) {
        // Ways the run's own adds fill: an empty table (no slot but the header ever taken, so
        // every other key word 0) needs no slot's test.
        x86::alu_m_imm(p, ALU_CMP, W32, m(R11, M_USED), 1);
        nein(CC_NE);
    } else {
        x86::alu_m_imm(p, ALU_CMP, W32, m(R11, M_USED), int64_t(cap - n));
        nein(CC_A);
        for (uint32_t k = 0; k < n; k++) {
            for (uint64_t h = val::prop_map_home(l[k].key, cap); h != l[k].s; h = (h + 1) & (cap - 1)) {
                if (gefuellt(k, h)) continue;
                x86::alu_m_imm(p, ALU_CMP, W64, m(R11, int32_t(32 * h)), 0);
                nein(CC_E);
            }
        }
        for (uint32_t k = 0; k < n; k++) {
            x86::alu_m_imm(p, ALU_CMP, W64, m(R11, int32_t(32 * l[k].s)), 0);
            nein(CC_NE);
        }
    }
    // The adds, as obj_add_proved makes each; the order list in the header.
    x86::alu_m_imm(p, ALU_ADD, W32, m(RAX, O_VER), int64_t(n));
    if (direkt < n) x86::rm(p, 0x8B, W64, RCX, feld(R13, K_R_UNDEF));
    for (uint32_t k = 0; k < n; k++) {
        const int32_t at = int32_t(32 * l[k].s);
        wort_key(u, R11, at, l[k].key);
        if (k < direkt) {
            lade(u, R8, l[k].b);
            mov_mr(u, m(R11, at + 8), R8);
        } else {
            mov_mr(u, m(R11, at + 8), RCX);
        }
        x86::x_mov_m_imm(p, W64, m(R11, at + 24), int64_t(val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE));
    }
    x86::alu_m_imm(p, ALU_OR, W32, m(R11, M_SEEN), int64_t(bits));
    x86::alu_m_imm(p, ALU_OR, W32, m(RAX, O_OWN), int64_t(eigen));
    x86::alu_m_imm(p, ALU_ADD, W64, status_wort(u, H_ZAHL, false), int64_t(n));
    x86::alu_m_imm(p, ALU_ADD, W32, m(R11, M_USED), int64_t(n));
    x86::alu_m_imm(p, ALU_ADD, W32, m(R11, M_COUNT), int64_t(n));
    x86::x_movzx_r_m8(p, R8, m(R11, M_ORDER));
    for (uint32_t k = 0; k < n; k++) x86::x_mov_m_imm(p, W8, mem_index(R11, R8, 1, M_ORDER + 1 + int32_t(k)), int64_t(l[k].s));
    x86::alu_m_imm(p, ALU_ADD, W8, m(R11, M_ORDER), int64_t(n));
    if (direkt < n) mov_mr(u, m(RSP, KETTE_WORT), RAX);
    return jmp_feld(u);
}

// A later store of a run whose first store added its key (lauf_plaetze): with the spill word
// its receiver, just the value into the landing slot, and on to the store's end (lauf_feld).
static void lauf_wert(JitUnit& u, uint32_t a, uint32_t b) {
    uint32_t k = 0;
    while (k < u.lauf_n && u.lauf_stellen[k] != u.akt) k++;
    if (k == u.lauf_n) return;
    u.lauf_gesehen |= 1u << k;
    if (u.lauf_plaetze[k] == 0) return;
    lade(u, RAX, a);
    x86::rm(u.code, 0x3B, W64, RAX, m(RSP, KETTE_WORT));
    const uint64_t anders = jcc_feld(u, CC_NE);
    mov_rm(u, R11, m(RAX, O_PROPS));
    lade(u, R8, b);
    mov_mr(u, m(R11, int32_t(32 * u.lauf_plaetze[k]) + 8), R8);
    u.lauf_feld = jmp_feld(u);
    u.lauf_at = u.akt;
    flicken_hier(u, anders);
}

uint64_t setp_anfuegen_zuerst(JitUnit& u, uint32_t a, uint32_t b, uint32_t key, uint32_t slot) {
    const bool fern_hier = u.kette_fern != 0 && u.kette_fern == u.akt && u.kette_reg == a;
    u.kette_fern = 0;
    if (slot == 0 || k(K_GC_STATUS) == 0 || g_add_inline == 0 || ic_jetzt(u, slot, 4) < 256) return 0;
    // The access before proved register a on its fast path: it comes in here, ahead of the tests.
    if (u.kopf_feld != 0 && u.kopf_reg == a && u.kopf_at + 2 == u.akt) kopf_flicken(u, ~uint64_t(0));
    // A later store of a run: its value alone when the run's first store added its key. No
    // store of a run hands its proofs on through the spill word, which the run's first sets.
    const bool im_lauf = u.lauf_n != 0 && u.akt > u.lauf_stellen[0] && u.akt <= u.lauf_stellen[u.lauf_n - 1];
    if (im_lauf) lauf_wert(u, a, b);
    LaufAdd lauf[LAUF_MAX];
    uint32_t direkt = 1;
    const uint32_t n_lauf = im_lauf || u.lauf_feld != 0 ? 1 : lauf_finden(u, a, lauf, direkt);
    const uint64_t fern = im_lauf || n_lauf > direkt ? 0 : kette_fern_ziel(u, a);
    // Every way into the store passes the add or its refusal, which set the spill word: the own
    // hit of the access before comes in ahead of the add, not into the store's own path.
    if ((fern != 0 || n_lauf > direkt) && u.tafel_feld != 0 && u.tafel_reg == a && u.tafel_at + 2 == u.akt)
        tafel_flicken(u, ~uint64_t(0));
    if (fern_hier) {
        // The add of the store before proved this receiver when the spill word holds it: the
        // chained way past the receiver's tests, with what that add left reloaded. (Nothing in
        // the stretch between allocates, so no collection phase began there.)
        Puf& p = u.code;
        lade(u, RAX, a);
        x86::rm(p, 0x3B, W64, RAX, m(RSP, KETTE_WORT));
        const uint64_t anders = jcc_feld(u, CC_NE);
        mov_rm(u, R11, m(RAX, O_PROPS));
        x86::x_test_m_bits(p, m(R11, M_SEEN), uint32_t(val::prop_key_bit(key)));
        const uint64_t gesehen = jcc_feld(u, CC_NE);
        (void)status_wort(u, H_MARKING, true);  // R9 as the add behind takes it
        if (u.kette_art != 0) ic_basis(u);
        if (u.kette_art >= 2) {
            mov_rm(u, RCX, m(RAX, O_PROTO));
            mov32_rm(u, R10, m(RCX, O_VER));
            // The next prototype is loaded again with its tests, behind the landing.
            u.kette_art = 2;
        }
        u.kette_feld = jmp_feld(u);
        u.kette_at = u.akt - 2;
        flicken_hier(u, anders);
        flicken_hier(u, gesehen);
    }
    // A run of adds from this one: taken as one ahead of the single adds, which its refusal goes
    // on to with the spill word cleared.
    if (n_lauf > 1) {
        CpBuf nein;
        mem::cp_init(nein);
        u.lauf_feld = anfuegen_lauf(u, a, lauf, n_lauf, direkt, nein);
        u.lauf_at = lauf[direkt - 1].at;
        for (uint64_t i = 0; i < nein.len; i++) flicken_hier(u, nein.ptr[i]);
        mem::cp_free(nein);
        if (n_lauf > direkt) x86::x_mov_m_imm(u.code, W64, m(RSP, KETTE_WORT), 0);
        u.lauf_n = n_lauf;
        u.lauf_gesehen = 1;
        for (uint32_t k = 0; k < n_lauf; k++) {
            u.lauf_stellen[k] = lauf[k].at;
            u.lauf_plaetze[k] = k < direkt ? 0 : uint32_t(lauf[k].s);
        }
    }
    CpBuf fehl;
    mem::cp_init(fehl);
    const uint32_t w4 = ic_jetzt(u, slot, 4);
    // The further slots made now, if not yet: the store's second chance tests their forms too,
    // those filled after the code was made among them.
    if (!u.geteilt) (void)bc::ic_add_ways(*u.bc, slot - 1);
    if (anfuegen_fest_tauglich(w4)) {
        // The site's own form, then those of its further slots that hold one.
        uint32_t slots[bc::ADD_WAYS] = {slot}, w4s[bc::ADD_WAYS] = {w4}, n = 1;
        const uint32_t mehr = u.geteilt ? bc::NO_IC : bc::ic_add_ways_of(*u.bc, slot - 1);
        for (uint32_t i = 0; mehr != bc::NO_IC && i + 1 < bc::ADD_WAYS; i++) {
            const uint32_t w = ic_jetzt(u, mehr + i + 1, 4);
            if (anfuegen_fest_tauglich(w)) {
                slots[n] = mehr + i + 1;
                w4s[n++] = w;
            }
        }
        // The add of the store before left the first form's prototype facts for a table of
        // this size: it comes in behind their tests.
        const bool tief = u.kette_feld != 0 && u.kette_reg == a && u.kette_at + 2 == u.akt && u.kette_art >= 2 &&
                          (w4 & 7) != 0 && (uint32_t(1) << ((w4 >> 3) & 31)) == u.kette_cap;
        anfuegen_fest(u, a, b, key, slots, w4s, n, fehl, tief);
        u.kette_art = n == 1 && (w4 & 7) != 0 ? ((w4 & 7) == 2 ? 3 : 2) : 1;
        u.kette_cap = uint32_t(1) << ((w4 >> 3) & 31);
    } else {
        anfuegen_inline(u, a, b, key, slot, fehl, true);
        u.kette_art = 0;
    }
    // A chained way the add did not take in goes the store's own way.
    if (u.kette_feld != 0 && u.kette_at + 2 == u.akt) {
        liste_an(u, fehl, uint32_t(u.kette_feld));
        u.kette_feld = 0;
    }
    if (fern != 0) {
        mov_mr(u, m(RSP, KETTE_WORT), RAX);
        u.kette_fern = fern;
        u.kette_reg = a;
    } else if (kette_moeglich(u, a)) {
        // The next store on the same object, when the table cannot hold its key yet: straight
        // past its receiver's tests into its add.
        x86::x_test_m_bits(u.code, m(R11, M_SEEN), uint32_t(val::prop_key_bit(u.bc_worte[u.akt + 3])));
        const uint64_t gesehen = jcc_feld(u, CC_NE);
        u.kette_feld = jmp_feld(u);
        u.kette_at = u.akt;
        u.kette_reg = a;
        flicken_hier(u, gesehen);
    }
    const uint64_t fertig = jmp_feld(u);
    for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
    mem::cp_free(fehl);
    if (fern != 0) x86::x_mov_m_imm(u.code, W64, m(RSP, KETTE_WORT), 0);
    return fertig;
}

// The second chance of a name store, emitted in its slow-path stub: helper-table entry 51
// stores through the site's cache slot or the short walk and refills the slot; its refusal and
// the cold instruction are the shared routine's (ZWEIT_FERTIG).
uint64_t zweit_stname(JitUnit& u, uint32_t w, uint32_t key) {
    hk_ruf(u, HK_STNAME, w, key, u.akt + 2);
    return ZWEIT_FERTIG;
}

// Whether a typed array's length has been read by proof: a record of the executor's or of
// generated code made. Only then do length reads get the record's test inline.
static bool ta_gesehen(const JitUnit& u) {
    for (uint64_t n = 0; n < TA_PLAETZE; n++)
        if (u.st->ta_beweis[TA_PLAETZE + n] != 0) return true;
    if (u.bc != nullptr)
        for (uint64_t n = 0; n < bc::TA_PROOF_KINDS; n++)
            if (u.bc->ta_proof[n * bc::TA_PROOF_WORDS] != 0) return true;
    return false;
}

// A length in RCX boxed into register a through RAX, which then holds register a (a loop's
// bound test behind it needs no load); one past 2^31 - 1 is a guard.
static void laenge_speichern(JitUnit& u, uint32_t a) {
    x86::alu_r_imm(u.code, ALU_CMP, W64, RCX, 0x7FFFFFFF);
    wache(u, CC_A);
    x86::x_lea(u.code, W64, RAX, mem_index(RCX, RCX, 1, 1));  // 2n + 1
    speichere(u, a, RAX);
}

// ---- Reads of a callee body that a call site runs itself (einbetten_ruf)
//
// Each takes the value in RAX and leaves the value read in RAX; every case but its one fast path
// is a guard, and none writes anything, so the site's full call can still run after a guard.
// RCX, RDX and RSI are spent.

// The object's own data property key at the table slot platz (1 + its index), as a read cached
// there finds it.
// RAX an ordinary object of the class whose own properties a body's read and store take.
void einbett_objekt(JitUnit& u) {
    rax_zeiger_wache(u);
    x86::alu_m_imm(u.code, ALU_CMP, W64, m(RAX, O_TAG), int64_t(val::TAG_OBJECT));
    wache(u, CC_NE);
    klasse_eigen_testen(u);
    wache(u, CC_NE);
}

// The table in RCX has a slot platz (1 + its index) holding key.
void einbett_platz(JitUnit& u, uint32_t key, uint32_t platz) {
    if (platz - 1 >= val::PROP_MAP_FIRST) {
        x86::alu_m_imm(u.code, ALU_CMP, W32, m(RCX, M_CAP), int64_t(platz - 1));
        wache(u, CC_BE);
    }
    schluessel_cmp(u, m(RCX, M_SLOTS + int32_t(32 * (platz - 1))), key, RDX);
    wache(u, CC_NE);
}

void einbett_eigen(JitUnit& u, uint32_t key, uint32_t platz, uint32_t bekannt) {
    if (bekannt == EB_BEKANNT_NICHTS) {
        einbett_objekt(u);
    } else if (bekannt == EB_BEKANNT_OBJEKT) {
        klasse_eigen_testen(u);
        wache(u, CC_NE);
    }
    const int32_t d = int32_t(32 * (platz - 1));
    mov_rm(u, RCX, m(RAX, O_PROPS));
    // The body writes nothing: an object read before keeps its table.
    if (bekannt != EB_BEKANNT_GELESEN) {
        test_rr(u, RCX);
        wache(u, CC_E);
    }
    einbett_platz(u, key, platz);
    x86::x_test_m_imm(u.code, W8, m(RCX, M_SLOTS + d + 8 + P_ATTRS), int64_t(val::ATTR_ACCESSOR));
    wache(u, CC_NE);
    mov_rm(u, RAX, m(RCX, M_SLOTS + d + 8 + P_VALUE));
}

// The store of register r (a small integer) into the object's own data property key at the table
// slot platz (1 + its index), writable, enumerable and configurable, as a store cached there
// finds it; RAX the object. An object the body read an own property of (einbett_eigen) before,
// with nothing written since, has passed the object's tests (`gelesen`), and at the same key and
// slot those of the slot too (`gleich`).
void einbett_setzen(JitUnit& u, uint32_t key, uint32_t platz, uint32_t r, bool gelesen, bool gleich) {
    if (!gelesen) einbett_objekt(u);
    const int32_t d = int32_t(32 * (platz - 1));
    mov_rm(u, RCX, m(RAX, O_PROPS));
    if (!gelesen) {
        test_rr(u, RCX);
        wache(u, CC_E);
    }
    if (!gleich) einbett_platz(u, key, platz);
    x86::alu_m_imm(u.code, ALU_CMP, W8, m(RCX, M_SLOTS + d + 8 + P_ATTRS),
                   int64_t(val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE));
    wache(u, CC_NE);
    mov_mr(u, m(RCX, M_SLOTS + d + 8 + P_VALUE), r);
}

// The words of a name read's way memo.
constexpr int32_t NM_VON = 0;
constexpr int32_t NM_STEMPEL = 8;
constexpr int32_t NM_HALTER = 16;
// The cell words of a global read's memo: the odd epoch stamp (32 bits, 0 = none) and the Prop.
constexpr int32_t NM_ZSTEMPEL = 24;
constexpr int32_t NM_ZELLE = 32;
// A global read's start: the site's environment its whole way out was proved from under the way's
// stamp (1 = none).
constexpr int32_t NM_START = 40;
static_assert(NAMEN_BYTES >= 48, "a name memo holds the way's three words, the cell's two and the start");

// The global object's data property that cache slot `slot` (ic_von) holds, as the executor's
// global read takes it: the slot's form, declarations stamp, object and its version, the Prop no
// accessor; or, with the epoch, a slot stamped at the present one over this global object. The
// value into RAX; RCX, RDX and RSI are spent.
// With a memo of the unit's inlined reads the value comes through the memo's cell when its stamp
// is the present one (as zelle_lesen reads it), and a miss refills the cell from the slot.
void einbett_global(JitUnit& u, uint32_t slot) {
    if (k(K_EPOCHE) != 0 && u.einbett_namen_benutzt < u.einbett_namen_zahl) {
        Puf& p = u.code;
        const uint64_t memo = u.namen_block + NAMEN_BYTES * (u.namen_zahl + u.einbett_namen_benutzt++);
        *reinterpret_cast<uint32_t*>(memo + NM_ZSTEMPEL) = 0;  // no stamp: the cell is empty
        mov32_rm(u, RCX, fest_mem(u, k(K_EPOCHE) + val::GLOB_EPOCH_ODD, RCX));
        FestBasis b = fest_basis(u, memo, NM_ZELLE + 8, RDX);
        x86::rm(p, 0x39, W32, RCX, fest_wort(u, b, NM_ZSTEMPEL));  // CMP [stamp], ECX
        const uint64_t fehl = jcc_feld(u, CC_NE);
        mov_rm(u, RSI, fest_wort(u, b, NM_ZELLE));
        const uint64_t lesen = pos(u);
        mov_rm(u, RAX, m(RSI, P_VALUE));
        const uint64_t ende = jmp_feld(u);
        flicken_hier(u, fehl);
        ic_basis(u);
        x86::rm(p, 0x39, W32, RCX, m(RDX, ic_off(slot, 3)));  // CMP [word 3], ECX
        wache(u, CC_NE);
        mov_rm(u, RSI, feld(R13, K_R_GLOBAL));
        cmp_mr(u, m(RDX, ic_off(slot, 0)), RSI);
        wache(u, CC_NE);
        mov_rm(u, RSI, m(RDX, ic_off(slot, 4)));
        b = fest_basis(u, memo, NM_ZELLE + 8, RDX);
        x86::rm(p, 0x89, W32, RCX, fest_wort(u, b, NM_ZSTEMPEL));
        mov_mr(u, fest_wort(u, b, NM_ZELLE), RSI);
        flicken(u, jmp_feld(u), lesen);
        flicken_hier(u, ende);
        return;
    }
    ic_basis(u);
    if (k(K_EPOCHE) != 0) {
        mov32_rm(u, RCX, fest_mem(u, k(K_EPOCHE) + val::GLOB_EPOCH_ODD, RCX));
        x86::rm(u.code, 0x39, W32, RCX, m(RDX, ic_off(slot, 3)));  // CMP [word 3], ECX
        wache(u, CC_NE);
        mov_rm(u, RSI, feld(R13, K_R_GLOBAL));
        cmp_mr(u, m(RDX, ic_off(slot, 0)), RSI);
        wache(u, CC_NE);
        mov_rm(u, RSI, m(RDX, ic_off(slot, 4)));
        mov_rm(u, RAX, m(RSI, P_VALUE));
        return;
    }
    x86::alu_m_imm(u.code, ALU_CMP, W8, m(RDX, ic_off(slot, 7)), 1);
    wache(u, CC_NE);
    mov32_rm(u, RCX, m(RDX, ic_off(slot, 6)));
    mov_rm(u, RSI, feld(R13, K_R_STEMPEL));
    x86::rr(u.code, 0x39, W32, RCX, RSI);
    wache(u, CC_NE);
    mov_rm(u, RSI, feld(R13, K_R_GLOBAL));
    cmp_mr(u, m(RDX, ic_off(slot, 0)), RSI);
    wache(u, CC_NE);
    mov32_rm(u, RCX, m(RSI, O_VER));
    x86::rm(u.code, 0x3B, W32, RCX, m(RDX, ic_off(slot, 2)));
    wache(u, CC_NE);
    mov_rm(u, RSI, m(RDX, ic_off(slot, 4)));
    test_rr(u, RSI);
    wache(u, CC_E);
    x86::x_test_m_imm(u.code, W8, m(RSI, P_ATTRS), int64_t(val::ATTR_ACCESSOR));
    wache(u, CC_NE);
    mov_rm(u, RAX, m(RSI, P_VALUE));
}

// The unit's constant i, as ldk loads it.
void einbett_konst(JitUnit& u, uint32_t i) {
    if (const uint64_t v = konst_wort(u, i); v != 0) {
        x86::x_mov_r_imm(u.code, W64, RAX, int64_t(v));
        return;
    }
    vektor_element(u, feld(R13, K_R_KONST), i, RAX, RAX, RCX);
}

// An array's length, for an array without named properties of its own (a "length" made
// read-only is one).
void einbett_laenge(JitUnit& u, bool objekt) {
    if (!objekt) {
        rax_zeiger_wache(u);
        x86::alu_m_imm(u.code, ALU_CMP, W64, m(RAX, O_TAG), int64_t(val::TAG_OBJECT));
        wache(u, CC_NE);
    }
    x86::alu_m_imm(u.code, ALU_CMP, W8, m(RAX, O_CLS), int64_t(val::CLS_ARRAY));
    wache(u, CC_NE);
    keine_eigenen(u);
    mov_rm(u, RCX, m(RAX, O_LENGTH));
    x86::alu_r_imm(u.code, ALU_CMP, W64, RCX, 0x7FFFFFFF);
    wache(u, CC_A);
    x86::x_lea(u.code, W64, RAX, mem_index(RCX, RCX, 1, 1));  // 2n + 1
}

// An array's element at the small integer in register idxreg, present in its dense storage.
void einbett_element(JitUnit& u, uint32_t idxreg, bool objekt) {
    if (!objekt) {
        rax_zeiger_wache(u);
        x86::alu_m_imm(u.code, ALU_CMP, W64, m(RAX, O_TAG), int64_t(val::TAG_OBJECT));
        wache(u, CC_NE);
    }
    x86::alu_m_imm(u.code, ALU_CMP, W8, m(RAX, O_CLS), int64_t(val::CLS_ARRAY));
    wache(u, CC_NE);
    lade(u, RCX, idxreg);
    // The shift moves the index's tag into CF; a negative index reads as past every count.
    x86::shift_r_imm(u.code, EXT_SAR, W64, RCX, 1);
    wache(u, CC_AE);
    mov_rm(u, RDX, m(RAX, O_ELEMS));
    mov32_rm(u, RSI, m(RDX, V_LEN));
    cmp_rr(u, RCX, RSI);
    wache(u, CC_AE);
    x86::alu_r_m(u.code, ALU_ADD, W32, RCX, m(RDX, V_HEAD));
    mov_rm(u, RDX, m(RDX, V_DATA));
    mov_rm(u, RAX, mi(RDX, RCX, 0));
    x86::rm(u.code, 0x3B, W64, RAX, m(R13, R_GAP));  // the gap value: the prototypes' to answer
    wache(u, CC_E);
}

void g_getp_length(JitUnit& u, uint32_t a, uint32_t b, uint32_t key, uint32_t slot) {
    lade(u, RAX, b);
    // A register proven to hold an object needs neither the reference test nor the tag's.
    const bool objekt = objekt_bekannt(u, b);
    if (!objekt) {
        rax_zeiger_wache(u);
        mov_rm(u, RCX, m(RAX, O_TAG));
    }
    CpBuf enden, ta_fehl;
    mem::cp_init(enden);
    mem::cp_init(ta_fehl);
    auto box = [&] {
        laenge_speichern(u, a);
        liste_an(u, enden, uint32_t(jmp_feld(u)));
    };
    // The array first: the loops that read a length most are over arrays; a string takes the
    // tag's second compare.
    uint64_t kein_objekt = 0;
    if (!objekt) {
        x86::alu_r_imm(u.code, ALU_CMP, W64, RCX, int64_t(val::TAG_OBJECT));
        kein_objekt = jcc_feld(u, CC_NE);
    }
    x86::x_movzx_r_m8(u.code, RCX, m(RAX, O_CLS));
    x86::alu_r_imm(u.code, ALU_CMP, W64, RCX, int64_t(val::CLS_ARRAY));
    uint64_t kein_feld = jcc_feld(u, CC_NE);
    // An array's length is its own word unless its map holds a "length" entry (one made
    // read-only); named properties of its own (a match result's index and input) leave it so.
    // An own key bit that leaves the key open takes the probe in a cold block, which comes back.
    x86::x_test_m_bits(u.code, m(RAX, O_OWN), uint32_t(val::prop_own_bit(key)));
    const uint32_t offen = uint32_t(jcc_feld(u, CC_NE));
    const uint32_t werte_offen[KALT_WERTE] = {key};
    kalt_merken(u, KALT_OHNE_SCHLUESSEL, &offen, 1, werte_offen);
    mov_rm(u, RCX, m(RAX, O_LENGTH));
    box();
    if (!objekt) {
        flicken_hier(u, kein_objekt);  // RCX the tag
        x86::alu_r_imm(u.code, ALU_CMP, W64, RCX, int64_t(val::TAG_STRING));
        wache(u, CC_NE);
        mov_rm(u, RCX, m(RAX, S_LEN));
        box();
    }
    flicken_hier(u, kein_feld);  // RCX the class word
    uint64_t generisch = 0;
    // The records' stamps need the collections to clear them.
    if (k(K_TA_LAENGE) != 0 && u.st != nullptr && u.st->memo_wache) {
        x86::alu_r_imm(u.code, ALU_CMP, W64, RCX, int64_t(val::CLS_TYPED_ARRAY));
        if (slot == 0) wache(u, CC_NE);
        else generisch = jcc_feld(u, CC_NE);
        if (ta_gesehen(u)) {
            // The kind's record inline; a record that does not hold is the cold block's, which
            // has the unit's shared routine prove the chain afresh.
            ta_laenge(u, ta_fehl);
        } else {
            // No typed array's length read yet: the unit's shared routine.
            routine_rufen(u, u.ta_rufe);
            x86::x_test_rr(u.code, W32, RDX, RDX);
            wache(u, CC_E);
        }
        box();
    } else if (slot == 0) {
        wache_jmp(u);
    } else {
        generisch = jmp_feld(u);
    }
    if (slot != 0) {
        // Any other object: its own entry where the slot says or a prototype hit, through the
        // unit's shared routine (the own-entry probe of proto_routine's second entry).
        flicken_hier(u, generisch);
        objekt_kopf(u, b);
        if (k(K_PROTO) != 0 && g_proto_inline) {
            proto_ruf(u, a, key, slot, u.eigen_rufe);
        } else {
            g_getp(u, a, b, key, slot);
        }
    }
    for (uint64_t i = 0; i < enden.len; i++) flicken_hier(u, enden.ptr[i]);
    mem::cp_free(enden);
    if (ta_fehl.len != 0) {
        const uint32_t werte[KALT_WERTE] = {a, 0, 0, 0, 0};
        kalt_merken(u, KALT_TA_LAENGE, ta_fehl.ptr, ta_fehl.len, werte);
    }
    mem::cp_free(ta_fehl);
}

// The Prop at basis + disp a writable data property (else a guard); RSI = register b.
static void setp_attr(JitUnit& u, uint32_t basis, int32_t disp) {
    mov32_rm(u, RDX, m(basis, disp + P_ATTRS));
    x86::alu_r_imm(u.code, ALU_AND, W32, RDX, int64_t(val::ATTR_WRITABLE | val::ATTR_ACCESSOR));
    x86::alu_r_imm(u.code, ALU_CMP, W32, RDX, int64_t(val::ATTR_WRITABLE));
    wache(u, CC_NE);
}
static void setp_pruefen(JitUnit& u, uint32_t b, uint32_t basis, int32_t disp) {
    setp_attr(u, basis, disp);
    lade(u, RSI, b);
}

// setp_pruefen on the hot line: a property made by assignment (writable, enumerable and
// configurable, the low byte 7) passes in one compare; any other byte takes the full test in a
// cold block, which comes back here.
constexpr uint64_t ATTR_GEWOEHNLICH = val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE;
static void setp_pruefen_heiss(JitUnit& u, uint32_t b, uint32_t basis, int32_t disp) {
    x86::alu_m_imm(u.code, ALU_CMP, W8, m(basis, disp + P_ATTRS), int64_t(ATTR_GEWOEHNLICH));
    const uint32_t anders = uint32_t(jcc_feld(u, CC_NE));
    const uint32_t werte[KALT_WERTE] = {b, basis, 0, uint32_t(disp), 0};
    kalt_merken(u, KALT_SETP_ATTR, &anders, 1, werte);
    lade(u, RSI, b);
}

// The store of RSI into the Prop at basis + disp on the hot line: a small integer is no reference,
// so it needs no barrier (0 answered); else the fast barrier's call-path field.
static uint64_t setp_schreiben(JitUnit& u, uint32_t b, uint32_t basis, int32_t disp) {
    if (smi_bekannt(u, b)) {
        mov_mr(u, m(basis, disp + P_VALUE), RSI);
        return 0;
    }
    return schranke_schnell(u, basis, disp + P_VALUE, RSI);
}

// The executor's store of RSI into the Prop at basis + disp, with the collector's barrier.
static void setp_ruf(JitUnit& u, uint32_t basis, int32_t disp) {
    x86::x_lea(u.code, W64, RDI, m(basis, disp));
    ruf_eintrag(u, K_PROP_SETZEN);
}

void g_setp(JitUnit& u, uint32_t a, uint32_t b, uint32_t key, uint32_t slot) {
    const uint32_t beleg = setp_kandidat(u, u.akt) == ic_jetzt(u, slot, 6) ? beleg_von(u, u.akt) : 0;
    if (beleg != 0) {
        // A read on the straight line proved the receiver's class and table.
        if (u.kopf_feld != 0 && u.kopf_reg == a && u.kopf_at + 2 == u.akt) kopf_flicken(u, ~uint64_t(0));
        lade(u, RAX, a);
    } else {
        objekt_kopf(u, a, true);
    }
    CpBuf enden;
    mem::cp_init(enden);
    // With the plain barrier inline the own hit at the fixed platz is the hot line: its misses
    // (the slot's platz at run time) and its barrier's call path are cold blocks.
    if (k(K_GC_STATUS) != 0) {
        uint32_t kalt[2] = {0, 0}, n = 0;
        uint32_t ruf = 0, disp = 0;
        auto fest = [&](uint32_t basis, int32_t d) {
            setp_pruefen_heiss(u, b, basis, d);
            ruf = uint32_t(setp_schreiben(u, b, basis, d));
            disp = uint32_t(d);
            // The store leaves RAX (the object) and RCX (its table) as they were.
            tafel_weiter(u, a, 256, ic_jetzt(u, slot, 6), true);
        };
        if (platz_fest_kalt(u, a, key, slot, fest, kalt, n, beleg)) {
            const uint32_t werte[KALT_WERTE] = {b, key, slot, disp, 0};
            kalt_merken(u, KALT_SETP_RUF, &ruf, ruf != 0 ? 1 : 0, werte);
            kalt_merken(u, KALT_SETP_SONDE, kalt, n, werte);
            mem::cp_free(enden);
            return;
        }
        // The slot's platz at run time (else the key's probe) is the hot line, the barrier's call
        // path cold.
        platz_lauf_sonde(u, key, slot, nullptr);
        setp_pruefen_heiss(u, b, RCX, 0);
        const uint32_t werte[KALT_WERTE] = {b, key, slot, 0, 0};
        const uint32_t ruf_lauf = uint32_t(setp_schreiben(u, b, RCX, 0));
        kalt_merken(u, KALT_SETP_RUF, &ruf_lauf, ruf_lauf != 0 ? 1 : 0, werte);
        mem::cp_free(enden);
        return;
    }
    // Without it every store is the executor's call.
    auto schreiben = [&](uint32_t basis, int32_t disp) {
        setp_pruefen(u, b, basis, disp);
        setp_ruf(u, basis, disp);
    };
    platz_rest(u, key, slot, nullptr, &schreiben, &enden);
    schreiben(RCX, 0);
    for (uint64_t i = 0; i < enden.len; i++) flicken_hier(u, enden.ptr[i]);
    mem::cp_free(enden);
}

constexpr int32_t V_KIND = int32_t(offsetof(gc::GcVec, kind));
static_assert(sizeof(gc::GcVec::kind) == 4, "the vector kind is a 32-bit word");

// RAX = an array (loaded from register bcreg), RCX = an index (from register idxreg): guards
// that the index is a small integer lying inside the array's dense storage (of references only,
// when asked) and that the element there is present; leaves RAX = its value, at [RDX + 8 RCX]
// (RDX the storage's words, RCX the head plus the index). With `ta` non-null any other object
// jumps to the field left there, RCX the small-integer index, untagged (the code there tests for
// a typed array); with `hinten` non-null an index past the dense storage, or negative, jumps to
// the field left there, RCX the index. With `zahl` non-null an element that is a number record takes the jump left
// there, RAX the record (the fall-through holds any other element that is no gap).
static bool element_tag_offen(const JitUnit& u, uint32_t idxreg) { return !smi_bekannt(u, idxreg); }
// Every way on through an element access bounds its index by a dense storage's count or a
// typed array's length, or appends at the length: the driver's bereich_fakt counts on it.
static_assert(gc::VEC_MAX_LEN <= (uint64_t(1) << 31) && typed::MAX_BYTE_LENGTH <= (uint64_t(1) << 31) &&
                  val::DENSE_LIMIT <= (uint64_t(1) << 31),
              "an element index lies in 0 .. 2^31 - 1");
static void element_platz(JitUnit& u, bool nur_refs, uint64_t* ta, uint64_t* hinten, uint32_t bcreg,
                          uint32_t idxreg, uint64_t* zahl = nullptr) {
    rax_ist_objekt(u, bcreg);  // RDX is loaded below
    // The shift moves the index's tag into CF: a clear one is no small integer. It comes before
    // the class test so that the typed-array part finds the index untagged as well.
    x86::shift_r_imm(u.code, EXT_SAR, W64, RCX, 1);
    if (element_tag_offen(u, idxreg)) wache(u, CC_AE);
    // A register a loop's head proved an array of references (feld_fakt) leaves both tests out
    // and *ta 0.
    const bool feld = feld_bekannt(u, bcreg);
    if (ta != nullptr) *ta = 0;
    if (!feld) {
        x86::alu_m_imm(u.code, ALU_CMP, W8, m(RAX, O_CLS), int64_t(val::CLS_ARRAY));
        if (ta != nullptr) *ta = jcc_feld(u, CC_NE);
        else wache(u, CC_NE);
    }
    // Every array has its dense storage from the start (Array.prototype too), never dropped.
    mov_rm(u, RDX, m(RAX, O_ELEMS));
    if (nur_refs && !feld) {
        x86::alu_m_imm(u.code, ALU_CMP, W32, m(RDX, V_KIND), int64_t(gc::VEC_REFS));
        wache(u, CC_NE);
    }
    // An array's dense storage never holds more elements than its length, so the index is
    // tested against the storage's count alone: an int32 index (a negative one reads as 2^31 or
    // more, past every count) in 32 bits, any other in 64. Past the count a store goes to the
    // append, which takes only the index at the length. Then head + index lies within the
    // storage's 32-bit count: the add is in 32 bits, clearing the upper half.
    if (ist_i32(u, idxreg)) {
        x86::rm(u.code, 0x3B, W32, RCX, m(RDX, V_LEN));  // CMP ECX, [RDX + len]
    } else {
        mov32_rm(u, RSI, m(RDX, V_LEN));
        cmp_rr(u, RCX, RSI);
    }
    if (hinten != nullptr) *hinten = jcc_feld(u, CC_AE);
    else wache(u, CC_AE);
    x86::alu_r_m(u.code, ALU_ADD, W32, RCX, m(RDX, V_HEAD));
    mov_rm(u, RDX, m(RDX, V_DATA));
    mov_rm(u, RAX, mi(RDX, RCX, 0));
    // Every element is present but the gap value, the realm's one record of its tag: one compare
    // of the word, whatever it holds. A read for a number operator tests for a number record
    // first (a small integer or the zero word, undefined, passes on).
    if (zahl == nullptr) {
        x86::rm(u.code, 0x3B, W64, RAX, m(R13, R_GAP));  // CMP RAX, [R13 + gap]
        wache(u, CC_E);
        return;
    }
    // A small integer and the zero word in one test where TZCNT is there: CF for zero, ZF for a
    // set low bit. RSI is spent.
    uint64_t belegt = 0, undefiniert = 0;
    if (bmi1()) {
        x86::x_tzcnt_rr(u.code, W64, RSI, RAX);
        belegt = jcc_feld(u, CC_BE);
    } else {
        x86::x_test_r_imm(u.code, W8, RAX, 1);
        belegt = jcc_feld(u, CC_NE);
        test_rr(u, RAX);
        undefiniert = jcc_feld(u, CC_E);
    }
    x86::alu_m_imm(u.code, ALU_CMP, W64, m(RAX, O_TAG), int64_t(val::TAG_NUMBER));
    *zahl = jcc_feld(u, CC_E);
    x86::alu_m_imm(u.code, ALU_CMP, W64, m(RAX, O_TAG), int64_t(val::TAG_GAP));
    wache(u, CC_E);
    flicken_hier(u, belegt);
    if (undefiniert != 0) flicken_hier(u, undefiniert);
}

// The element size's shift of each kind, a nibble per kind from kind 0 up.
constexpr int64_t TA_SHIFTS = 0x322211000;
static_assert(typed::K_FLOAT64 == 8 && typed::K_FLOAT32 == 7 && typed::K_UINT8_CLAMPED == 2, "kind numbers");

// RAX = a typed array, RCX = a tagged small-integer index: guards unless the index lies inside
// the view and the element inside its buffer's ordinary (heap) store, a detached or external
// buffer being the executor's. Leaves R9 = the element's address, EDX = the kind and ECX = the
// element size's shift.
static void ta_platz(JitUnit& u) {
    Puf& p = u.code;
    x86::shift_r_imm(p, EXT_SAR, W64, RCX, 1);
    wache(u, CC_S);
    x86::rm(p, 0x3B, W64, RCX, m(RAX, O_LENGTH));
    wache(u, CC_AE);
    // The store the view was made on: none for a view of a detached buffer; one a detach emptied
    // and an external one's marker read as empty vectors, which the bound test below refuses.
    mov_rm(u, RSI, m(RAX, O_SLOT_A));
    test_rr(u, RSI);
    wache(u, CC_E);
    mov_rm(u, RDX, m(RAX, O_NATIVE));
    x86::alu_r_imm(p, ALU_CMP, W64, RDX, int64_t(typed::K_FLOAT64));
    wache(u, CC_A);
    mov_rr(u, R8, RCX);
    x86::x_mov_rr(p, W32, RCX, RDX);
    x86::shift_r_imm(p, EXT_SHL, W32, RCX, 2);
    x86::x_mov_r_imm(p, W64, R10, TA_SHIFTS);
    x86::x_shift_cl(p, EXT_SHR, W64, R10);
    x86::alu_r_imm(p, ALU_AND, W32, R10, 15);
    x86::x_mov_rr(p, W32, RCX, R10);
    x86::x_shift_cl(p, EXT_SHL, W64, R8);
    x86::alu_r_m(p, ALU_ADD, W64, R8, m(RAX, O_NODE));
    // The element's last byte inside the store: offset + size <= words x 8.
    x86::x_mov_r_imm(p, W32, R11, 1);
    x86::x_shift_cl(p, EXT_SHL, W64, R11);
    x86::alu_rr(p, ALU_ADD, W64, R11, R8);
    mov32_rm(u, RDI, m(RSI, V_LEN));
    x86::shift_r_imm(p, EXT_SHL, W64, RDI, 3);
    cmp_rr(u, R11, RDI);
    wache(u, CC_A);
    // The store's head is 0 (see ta_ganz_platz).
    mov_rm(u, R9, m(RSI, V_DATA));
    x86::alu_rr(p, ALU_ADD, W64, R9, R8);
}

// The element of a typed array (ta_platz done), for the shared routine: integers as small
// integers in RAX with EDX 1, floats in XMM0 with EDX 2; then the routine's return.
static void ta_lesen(JitUnit& u) {
    Puf& p = u.code;
    CpBuf ganz, gleit;
    mem::cp_init(ganz);
    mem::cp_init(gleit);
    auto art = [&](uint64_t kind, auto laden, CpBuf& ziel) {
        x86::alu_r_imm(p, ALU_CMP, W32, RDX, int64_t(kind));
        uint64_t weiter = jcc_feld(u, CC_NE);
        laden();
        liste_an(u, ziel, uint32_t(jmp_feld(u)));
        flicken_hier(u, weiter);
    };
    const Mem e = m(R9, 0);
    art(typed::K_UINT8, [&] { x86::x_movzx_r_m8(p, RAX, e); }, ganz);
    art(typed::K_INT32, [&] { x86::x_movsxd_r_m(p, RAX, e); }, ganz);
    art(typed::K_FLOAT64, [&] { x86::x_movsd_x_m(p, 0, e); }, gleit);
    art(typed::K_FLOAT32, [&] {
        x86::x_movss_x_m(p, 0, e);
        x86::x_cvtss2sd(p, 0, 0);
    }, gleit);
    art(typed::K_UINT16, [&] { x86::x_movzx_r_m16(p, RAX, e); }, ganz);
    art(typed::K_INT8, [&] { x86::x_movsx_r_m8(p, RAX, e); }, ganz);
    art(typed::K_INT16, [&] { x86::x_movsx_r_m16(p, RAX, e); }, ganz);
    art(typed::K_UINT32, [&] { mov32_rm(u, RAX, e); }, ganz);
    // Uint8Clamped, the last kind left.
    x86::x_movzx_r_m8(p, RAX, e);
    for (uint64_t i = 0; i < ganz.len; i++) flicken_hier(u, ganz.ptr[i]);
    x86::x_lea(p, W64, RAX, x86::mem_index(RAX, RAX, 1, 1));  // the tag: 2n + 1
    x86::x_mov_r_imm(p, W32, RDX, 1);
    x86::x_ret(p);
    for (uint64_t i = 0; i < gleit.len; i++) flicken_hier(u, gleit.ptr[i]);
    x86::x_mov_r_imm(p, W32, RDX, 2);
    x86::x_ret(p);
    mem::cp_free(ganz);
    mem::cp_free(gleit);
}

// The number in register c into the typed array's element (ta_platz done). A small integer goes
// to any kind but Uint8Clamped outside 0-255; a number record to the float kinds, and to the
// integer kinds but Uint8Clamped when its truncation fits 64 bits (ToInt8 .. ToUint32 keep its
// low bytes). Everything else is a guard.
static void ta_schreiben(JitUnit& u, const Mem& wert) {
    Puf& p = u.code;
    CpBuf enden;
    mem::cp_init(enden);
    const Mem e = m(R9, 0);
    auto fertig = [&] { liste_an(u, enden, uint32_t(jmp_feld(u))); };
    // Integer bits in R10 by the element size (ECX = the shift).
    auto ganz_speichern = [&] {
        for (uint32_t s = 0; s < 2; s++) {
            x86::alu_r_imm(p, ALU_CMP, W32, RCX, int64_t(s));
            uint64_t weiter = jcc_feld(u, CC_NE);
            x86::x_mov_m_r(p, s == 0 ? W8 : W16, e, R10);
            fertig();
            flicken_hier(u, weiter);
        }
        x86::x_mov_m_r(p, W32, e, R10);
        fertig();
    };
    // XMM0 into a float element.
    auto gleit_speichern = [&] {
        x86::alu_r_imm(p, ALU_CMP, W32, RDX, int64_t(typed::K_FLOAT32));
        uint64_t f64 = jcc_feld(u, CC_NE);
        x86::x_cvtsd2ss(p, 0, 0);
        x86::x_movss_m_x(p, e, 0);
        fertig();
        flicken_hier(u, f64);
        x86::x_movsd_m_x(p, e, 0);
        fertig();
    };
    mov_rm(u, R10, wert);
    x86::x_test_r_imm(p, W8, R10, 1);
    uint64_t kein_smi = jcc_feld(u, CC_E);
    x86::shift_r_imm(p, EXT_SAR, W64, R10, 1);
    x86::alu_r_imm(p, ALU_CMP, W32, RDX, int64_t(typed::K_FLOAT32));
    uint64_t smi_gleit = jcc_feld(u, CC_AE);
    x86::alu_r_imm(p, ALU_CMP, W32, RDX, int64_t(typed::K_UINT8_CLAMPED));
    uint64_t nicht_geklemmt = jcc_feld(u, CC_NE);
    x86::alu_r_imm(p, ALU_CMP, W64, R10, 255);
    wache(u, CC_A);  // unsigned: negatives too
    flicken_hier(u, nicht_geklemmt);
    ganz_speichern();
    flicken_hier(u, smi_gleit);
    x86::x_cvtsi2sd_frei(p, 0, R10);
    gleit_speichern();
    flicken_hier(u, kein_smi);
    satz_nach_xmm(u, R10, RDI, RDI, 0);
    x86::alu_r_imm(p, ALU_CMP, W32, RDX, int64_t(typed::K_FLOAT32));
    uint64_t zahl_gleit = jcc_feld(u, CC_AE);
    x86::alu_r_imm(p, ALU_CMP, W32, RDX, int64_t(typed::K_UINT8_CLAMPED));
    wache(u, CC_E);
    // NaN, the infinities and magnitudes from 2^63 convert to the one indefinite word.
    x86::x_cvttsd2si(p, R10, 0);
    konst_op(u, uint64_t(1) << 63, [&](const Mem& x) { x86::rm(p, 0x3B, W64, R10, x); });  // CMP R10, [x]
    wache(u, CC_E);
    ganz_speichern();
    flicken_hier(u, zahl_gleit);
    gleit_speichern();
    for (uint64_t i = 0; i < enden.len; i++) flicken_hier(u, enden.ptr[i]);
    mem::cp_free(enden);
}

// The element of a typed array of element size 1 << shift as the memory operand answered, proved
// as ta_platz proves it; anything else jumps to the fields of `fehl` with RAX and RCX as they came
// (the typed array and the tagged small-integer index, or with `roh` that index untagged, as
// element_platz leaves it to a site's typed-array part).
static Mem ta_ganz_platz(JitUnit& u, uint32_t shift, CpBuf& fehl, bool roh = false) {
    Puf& p = u.code;
    auto raus = [&](uint32_t cc) { liste_an(u, fehl, uint32_t(jcc_feld(u, cc))); };
    const uint32_t index = roh ? RCX : RSI;
    if (!roh) {
        mov_rr(u, RSI, RCX);
        x86::shift_r_imm(p, EXT_SAR, W64, RSI, 1);
    }
    // A negative index, read unsigned, lies past every length.
    x86::rm(p, 0x3B, W64, index, m(RAX, O_LENGTH));
    raus(CC_AE);
    // The store the view was made on (its slot_a), straight from the view. A view's offset and
    // length, set once by its maker, lie inside its buffer's byte length, and an ordinary
    // buffer's store keeps its words until a detach empties it in place: an index below the
    // length is inside the store while it has data, which an external marker never has.
    mov_rm(u, RDI, m(RAX, O_SLOT_A));
    test_rr(u, RDI);
    raus(CC_E);
    // A buffer's store is never shifted (only an array's elements are), so its head is 0: the
    // element lies at data + the view's byte offset + index x size.
    mov_rm(u, R9, m(RDI, V_DATA));
    test_rr(u, R9);
    raus(CC_E);
    x86::alu_r_m(p, ALU_ADD, W64, R9, m(RAX, O_NODE));
    return x86::mem_index(R9, index, 1u << shift, 0);
}

// The kinds a typed-array site reaches inline, in the order its code tests them; the others go
// through the unit's shared routine (the first TA_INLINE of them at the site itself, the others
// first in the routine).
struct TaArt {
    uint64_t kind;
    uint32_t shift;  // the element size's shift
    bool gleit;      // a float kind
};
constexpr TaArt TA_DIREKT[] = {
    {typed::K_UINT8, 0, false},  {typed::K_INT32, 2, false},  {typed::K_FLOAT32, 2, true}, {typed::K_INT8, 0, false},
    {typed::K_UINT32, 2, false}, {typed::K_UINT16, 1, false}, {typed::K_FLOAT64, 3, true}, {typed::K_INT16, 1, false}};
constexpr uint32_t TA_INLINE = 7;
constexpr uint32_t TA_DIREKT_N = sizeof(TA_DIREKT) / sizeof(TA_DIREKT[0]);

// Register a = the element of an integer kind (a small integer, then to the fields of *enden),
// or XMM0 = that of a float kind (then to the fields of *gleit). Without enden (the shared read
// the routine's return. `roh` as for ta_ganz_platz; with `offen` the element falls through in
// place of the jump.
static void ta_direkt_lesen(JitUnit& u, uint32_t a, const TaArt& art, CpBuf& fehl, CpBuf* enden, CpBuf* gleit,
                            bool roh = false, bool offen = false) {
    Puf& p = u.code;
    const Mem e = ta_ganz_platz(u, art.shift, fehl, roh);
    if (art.kind == typed::K_FLOAT64) {
        x86::x_movsd_x_m(p, 0, e);
    } else if (art.kind == typed::K_FLOAT32) {
        x86::x_movss_x_m(p, 0, e);
        x86::x_cvtss2sd(p, 0, 0);
    } else {
        // A Uint32 element above 2^31 - 1 is a small integer too, as ta_lesen reads it.
        if (art.kind == typed::K_INT8) x86::x_movsx_r_m8(p, RAX, e);
        else if (art.kind == typed::K_UINT16) x86::x_movzx_r_m16(p, RAX, e);
        else if (art.kind == typed::K_INT16) x86::x_movsx_r_m16(p, RAX, e);
        else if (art.kind == typed::K_UINT32) mov32_rm(u, RAX, e);
        else if (art.shift == 0) x86::x_movzx_r_m8(p, RAX, e);
        else x86::x_movsxd_r_m(p, RAX, e);
        x86::x_lea(p, W64, RAX, x86::mem_index(RAX, RAX, 1, 1));  // the tag: 2n + 1
        if (enden != nullptr) speichere(u, a, RAX);
    }
    if (enden != nullptr) {
        if (!offen) liste_an(u, art.gleit ? *gleit : *enden, uint32_t(jmp_feld(u)));
        return;
    }
    x86::x_mov_r_imm(p, W32, RDX, art.gleit ? 2 : 1);
    x86::x_ret(p);
}

// The number at `wert` into the element: for an integer kind a small integer's low 8, 16 or 32
// bits (ToInt8 .. ToUint32 of an integer); for a float kind a small integer or a number record,
// rounded to float32 for Float32Array. Any other value jumps to `fehl` as the element's
// proof does. `roh` and `offen` as for ta_direkt_lesen.
static void ta_direkt_schreiben(JitUnit& u, const Mem& wert, const TaArt& art, CpBuf& fehl, CpBuf& enden,
                                bool roh = false, bool offen = false) {
    Puf& p = u.code;
    const Mem e = ta_ganz_platz(u, art.shift, fehl, roh);
    mov_rm(u, R10, wert);
    x86::x_test_r_imm(p, W8, R10, 1);
    if (!art.gleit) {
        liste_an(u, fehl, uint32_t(jcc_feld(u, CC_E)));
        x86::shift_r_imm(p, EXT_SAR, W64, R10, 1);
        x86::x_mov_m_r(p, art.shift == 0 ? W8 : art.shift == 1 ? W16 : W32, e, R10);
        if (!offen) liste_an(u, enden, uint32_t(jmp_feld(u)));
        return;
    }
    const uint64_t satz = jcc_feld(u, CC_E);
    x86::shift_r_imm(p, EXT_SAR, W64, R10, 1);
    x86::x_cvtsi2sd_frei(p, 0, R10);
    const uint64_t speichern = jmp_feld(u);
    flicken_hier(u, satz);
    test_rr(u, R10);
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_E)));
    x86::alu_m_imm(p, ALU_CMP, W64, m(R10, O_TAG), int64_t(val::TAG_NUMBER));
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
    x86::x_movsd_x_m(p, 0, m(R10, N_BITS));
    flicken_hier(u, speichern);
    if (art.kind == typed::K_FLOAT32) {
        x86::x_cvtsd2ss(p, 0, 0);
        x86::x_movss_m_x(p, e, 0);
    } else {
        x86::x_movsd_m_x(p, e, 0);
    }
    if (!offen) liste_an(u, enden, uint32_t(jmp_feld(u)));
}

// A typed-array site whose RAX is a typed array and RCX a tagged index: the element reached by
// the array's kind, each kind of TA_DIREKT from von to bis with its own proof of the element (zugriff(art, fehl)
// emits it and its jumps to the end). Any other kind and every refusal fall through with RAX and
// RCX as they came.
template <typename F>
static void ta_direkt(JitUnit& u, uint32_t von, uint32_t bis, F zugriff) {
    Puf& p = u.code;
    if (von >= bis) return;
    CpBuf fehl;
    mem::cp_init(fehl);
    for (uint32_t i = von; i < bis; i++) {
        const TaArt& art = TA_DIREKT[i];
        x86::alu_m_imm(p, ALU_CMP, W64, m(RAX, O_NATIVE), int64_t(art.kind));
        const uint64_t andere = jcc_feld(u, CC_NE);
        zugriff(art, fehl);
        flicken_hier(u, andere);
    }
    for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
    mem::cp_free(fehl);
}

// The index of a site's typed-array part tagged again for the unit's shared routine (RCX).
static void ta_wieder_getaggt(JitUnit& u) { x86::x_lea(u.code, W64, RCX, x86::mem_index(RCX, RCX, 1, 1)); }

// The entry of TA_DIREKT for a kind, null none.
static const TaArt* ta_art_zu(uint64_t kind) {
    for (const TaArt& art : TA_DIREKT)
        if (art.kind == kind) return &art;
    return nullptr;
}

// The element access of a register a loop's head proved a typed array of one kind (ta_fakt):
// RAX the array, RCX the tagged index, untagged here as element_platz leaves it.
static const TaArt* ta_vorab(JitUnit& u, uint32_t basis, uint32_t idxreg) {
    lade(u, RAX, basis);
    lade(u, RCX, idxreg);
    x86::shift_r_imm(u.code, EXT_SAR, W64, RCX, 1);
    if (element_tag_offen(u, idxreg)) wache(u, CC_AE);
    return ta_art_zu(u.ta_art[basis]);
}

// The typed-array part of an element read (RAX not an array, RCX the small-integer index as
// element_platz leaves it, untagged): the commonest kinds inline, the other kinds and every
// refusal through the unit's shared routine (EDX 0 its guard, 1 a value in RAX, 2 a double in
// XMM0), which takes the index tagged. Every way out ends behind it. With `bekannt` RAX is a
// typed array of that kind, read at once.
static void geti_ta(JitUnit& u, uint32_t a, const TaArt* bekannt = nullptr) {
    CpBuf enden, gleit;
    mem::cp_init(enden);
    mem::cp_init(gleit);
    if (bekannt != nullptr) {
        CpBuf fehl;
        mem::cp_init(fehl);
        // Without a hand-over to the next instruction the refusals go to a cold block.
        ta_direkt_lesen(u, a, *bekannt, fehl, &enden, &gleit, true, !u.xmm_weiter);
        if (!u.xmm_weiter) {
            if (bekannt->gleit) zahl_abgeben(u, a, false);
            const uint32_t werte[KALT_WERTE] = {a, u.xmm_fern ? 1u : 0u, 0, 0, 0};
            kalt_merken(u, KALT_GETI_TA, fehl.ptr, fehl.len, werte);
            mem::cp_free(fehl);
            mem::cp_free(enden);
            mem::cp_free(gleit);
            return;
        }
        for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
        mem::cp_free(fehl);
    } else {
        x86::alu_m_imm(u.code, ALU_CMP, W8, m(RAX, O_CLS), int64_t(val::CLS_TYPED_ARRAY));
        wache(u, CC_NE);
        ta_direkt(u, 0, TA_INLINE,
                  [&](const TaArt& art, CpBuf& fehl) { ta_direkt_lesen(u, a, art, fehl, &enden, &gleit, true); });
    }
    ta_wieder_getaggt(u);
    zahl_ruf(u, ZAHL_TA_LESEN);
    x86::alu_r_imm(u.code, ALU_CMP, W32, RDX, 1);
    wache(u, CC_B);
    liste_an(u, gleit, uint32_t(jcc_feld(u, CC_NE)));
    speichere(u, a, RAX);
    liste_an(u, enden, uint32_t(jmp_feld(u)));
    for (uint64_t i = 0; i < gleit.len; i++) flicken_hier(u, gleit.ptr[i]);
    zahl_abgeben(u, a, false);
    for (uint64_t i = 0; i < enden.len; i++) flicken_hier(u, enden.ptr[i]);
    mem::cp_free(enden);
    mem::cp_free(gleit);
}

// The kind of typed array the executor met at the current element site, when of one kind alone.
static const TaArt* ta_getroffen(const JitUnit& u) {
    if (u.bc_worte == nullptr || u.akt + 1 >= u.bc_worte_len) return nullptr;
    const uint32_t k = bc::ta_seen(u.bc_worte[u.akt + 1]);
    return k != 0 && k != bc::TA_SEEN_MIXED ? ta_art_zu(k - 1) : nullptr;
}

// A site whose base a loop writes but found a typed array (ta_wink), or where the executor met
// typed arrays of one kind (ta_getroffen): that kind is tested first and read or stored at once,
// any other object going on with RAX and RCX as loaded, its object test done. The field returned
// jumps behind the site, 0 for no such site.
template <typename F>
static uint64_t ta_zuerst(JitUnit& u, uint32_t basis, uint32_t idxreg, F zugriff) {
    if (feld_bekannt(u, basis)) return 0;
    const TaArt* art = ta_gewinkt(u, basis) ? ta_art_zu(u.wink_art[basis]) : ta_getroffen(u);
    if (art == nullptr) return 0;
    lade(u, RAX, basis);
    lade(u, RCX, idxreg);
    rax_ist_objekt(u, basis);
    x86::alu_m_imm(u.code, ALU_CMP, W8, m(RAX, O_CLS), int64_t(val::CLS_TYPED_ARRAY));
    const uint64_t andere = jcc_feld(u, CC_NE);
    x86::alu_m_imm(u.code, ALU_CMP, W64, m(RAX, O_NATIVE), int64_t(art->kind));
    const uint64_t andere_art = jcc_feld(u, CC_NE);
    const uint32_t rax = u.rax_reg;
    x86::shift_r_imm(u.code, EXT_SAR, W64, RCX, 1);
    if (element_tag_offen(u, idxreg)) wache(u, CC_AE);
    zugriff(art);
    rax_vergessen(u);
    const uint64_t ende = jmp_feld(u);
    flicken_hier(u, andere);
    flicken_hier(u, andere_art);
    // Both jumps here left RAX as loaded.
    u.rax_reg = rax;
    u.rax_pos = pos(u);
    return ende;
}

// The rest of an element site after ta_zuerst: its end landed, with the object fact lent for
// the site taken back.
static void ta_zuerst_ende(JitUnit& u, uint64_t ende, uint32_t basis, bool objekt) {
    if (ende == 0) return;
    if (!objekt) u.objekt_fakt[basis / 32] &= ~(1u << (basis % 32));
    flicken_hier(u, ende);
}

// An element site on `basis` at `idx`: straight to its kind where a loop's head proved the base a
// typed array (ta_bekannt), else that kind first where the loop's unit met one (ta_zuerst), then
// `rest`, the site's general path.
template <typename Zugriff, typename Rest>
static void ta_element(JitUnit& u, uint32_t basis, uint32_t idx, Zugriff zugriff, Rest rest) {
    if (ta_bekannt(u, basis)) {
        zugriff(ta_vorab(u, basis, idx));
        rax_vergessen(u);
        return;
    }
    const bool objekt = objekt_bekannt(u, basis);
    const uint64_t ende = ta_zuerst(u, basis, idx, zugriff);
    if (ende != 0) u.objekt_fakt[basis / 32] |= 1u << (basis % 32);
    rest();
    ta_zuerst_ende(u, ende, basis, objekt);
}

static void g_geti_rest(JitUnit& u, uint32_t a, uint32_t b, uint32_t c);
void g_geti(JitUnit& u, uint32_t a, uint32_t b, uint32_t c) {
    ta_element(u, b, c, [&](const TaArt* art) { geti_ta(u, a, art); }, [&]() { g_geti_rest(u, a, b, c); });
}

static void g_geti_rest(JitUnit& u, uint32_t a, uint32_t b, uint32_t c) {
    zwei_laden(u, b, c);
    uint64_t ta = 0;
    // A number record for the next instruction's XMM0 entry, unless that is a store, whose entry
    // would box the double again.
    const bool weiter = u.xmm_weiter && (u.bc_worte[u.akt + 2] & 255) != bc::OP_SETI;
    uint64_t zahl = 0;
    element_platz(u, false, &ta, nullptr, b, c, weiter ? &zahl : nullptr);
    speichere(u, a, RAX);
    // Without a hand-over to the next instruction the typed-array part is a cold block, the
    // array's read falling through.
    if (!u.xmm_weiter) {
        const uint32_t feld = uint32_t(ta);
        const uint32_t werte[KALT_WERTE] = {a, u.xmm_fern ? 1u : 0u, 0, 0, 0};
        if (ta != 0) kalt_merken(u, KALT_GETI_TA, &feld, 1, werte);
        return;
    }
    uint64_t ende = jmp_feld(u);
    if (zahl != 0) {
        // Register a is dead behind the consumer, which reads it only through XMM0; its entry's
        // refusal boxes the number into it before the consumer's ordinary code reads it.
        flicken_hier(u, zahl);
        x86::x_movsd_x_m(u.code, 0, m(RAX, N_BITS));
        liste_an(u, u.xmm_spruenge, uint32_t(jmp_feld(u)));
    }
    if (ta != 0) {
        flicken_hier(u, ta);
        geti_ta(u, a);
    }
    flicken_hier(u, ende);
}

// The chain of the array in obj, as array_chain_index_free_known answers it: the realm's memo of
// the two prototypes' lack of index keys at this index epoch, Array.prototype the array's
// prototype, and neither holding an element; and no collection phase under way (the barrier's
// plain path). Every refusal guards; R8 and R9 used. The heap's words for the stores behind.
static FestBasis kette_indexfrei(JitUnit& u, uint32_t obj) {
    Puf& p = u.code;
    mov_rm(u, R8, fest_mem(u, reinterpret_cast<uint64_t>(val::index_epoch_adr()), R8));
    x86::x_lea(p, W64, R8, x86::mem_index(R8, R8, 1, 1));
    x86::rm(p, 0x3B, W64, R8, m(R13, R_INDEX_FREE));
    wache(u, CC_NE);
    mov_rm(u, R9, m(R13, R_PROTOS));
    x86::alu_m_imm(p, ALU_CMP, W32, m(R9, V_LEN), int64_t(val::PROTO_ARRAY));
    wache(u, CC_BE);
    mov32_rm(u, R8, m(R9, V_HEAD));
    mov_rm(u, R9, m(R9, V_DATA));
    mov_rm(u, R9, mi(R9, R8, int32_t(8 * val::PROTO_ARRAY)));
    cmp_mr(u, m(obj, O_PROTO), R9);
    wache(u, CC_NE);
    // Array.prototype has its storage (every array has); Object.prototype may have none.
    mov_rm(u, R8, m(R9, O_ELEMS));
    x86::alu_m_imm(p, ALU_CMP, W32, m(R8, V_LEN), 0);
    wache(u, CC_NE);
    mov_rm(u, R9, m(R9, O_PROTO));
    mov_rm(u, R8, m(R9, O_ELEMS));
    test_rr(u, R8);
    const uint64_t ohne_elemente = jcc_feld(u, CC_E);
    x86::alu_m_imm(p, ALU_CMP, W32, m(R8, V_LEN), 0);
    wache(u, CC_NE);
    flicken_hier(u, ohne_elemente);
    const FestBasis heap = fest_basis(u, k(K_GC_STATUS), H_BIS, R8);
    x86::alu_m_imm(p, ALU_CMP, W64, fest_wort(u, heap, H_MARKING), 0);
    wache(u, CC_NE);
    return heap;
}

// a[a.length] = v in place, as array_write appends (RAX = an array, RCX = an index past its dense
// storage, RDX = that storage, of references): the index is the length and the count of
// elements held, the storage has room after them, the array is extensible without own named
// keys (so no read-only "length"), and no object on the chain can hold the index: the realm's
// memo of Array.prototype and Object.prototype without index keys is current, and neither holds
// an element. No collection phase under way (the barrier's plain path). Anything else guards
// with nothing changed; the helper there (array_write) renews the memo.
static void anhaengen(JitUnit& u, const Mem& wert) {
    Puf& p = u.code;
    x86::rm(p, 0x3B, W64, RCX, m(RAX, O_LENGTH));
    wache(u, CC_NE);
    x86::alu_r_imm(p, ALU_CMP, W64, RCX, int64_t(val::DENSE_LIMIT));
    wache(u, CC_AE);
    static_assert(val::OBJ_EXTENSIBLE < 0x80, "the flag test is an 8-bit TEST");
    x86::x_test_m_imm(p, W8, m(RAX, O_FLAGS), int64_t(val::OBJ_EXTENSIBLE));
    wache(u, CC_E);
    mov_rm(u, RSI, m(RAX, O_PROPS));
    test_rr(u, RSI);
    uint64_t ohne_map = jcc_feld(u, CC_E);
    x86::alu_m_imm(p, ALU_CMP, W32, m(RSI, M_COUNT), 0);
    wache(u, CC_NE);
    flicken_hier(u, ohne_map);
    mov32_rm(u, RSI, m(RDX, V_LEN));
    cmp_rr(u, RCX, RSI);
    wache(u, CC_NE);
    x86::alu_r_m(p, ALU_ADD, W32, RSI, m(RDX, V_HEAD));
    x86::rm(p, 0x3B, W32, RSI, m(RDX, V_CAP));
    wache(u, CC_AE);
    const FestBasis heap = kette_indexfrei(u, RAX);
    // The element, the vector's count and the array's length.
    mov_rm(u, R9, m(RDX, V_DATA));
    mov_rm(u, RDI, wert);
    mov_mr(u, mi(R9, RSI, 0), RDI);
    x86::alu_m_imm(p, ALU_ADD, W64, fest_wort(u, heap, H_ZAHL), 1);
    x86::alu_m_imm(p, ALU_ADD, W32, m(RDX, V_LEN), 1);
    x86::alu_r_imm(p, ALU_ADD, W64, RCX, 1);
    mov_mr(u, m(RAX, O_LENGTH), RCX);
}

// The tests push and pop share (R11 this): an extensible array without own named keys, its
// storage of references (RDX) holding exactly its length (RCX, and its 32-bit count in `zahl`).
// Every refusal guards (u.wachen); RSI, R10 and R11 kept.
static void feld_dicht(JitUnit& u, uint32_t zahl) {
    Puf& p = u.code;
    satz_pruefen(u, R11, val::TAG_OBJECT, [&](uint32_t cc) { wache(u, cc); });
    x86::alu_m_imm(p, ALU_CMP, W8, m(R11, O_CLS), int64_t(val::CLS_ARRAY));
    wache(u, CC_NE);
    static_assert(val::OBJ_EXTENSIBLE < 0x80, "the flag test is an 8-bit TEST");
    x86::x_test_m_imm(p, W8, m(R11, O_FLAGS), int64_t(val::OBJ_EXTENSIBLE));
    wache(u, CC_E);
    mov_rm(u, RDX, m(R11, O_PROPS));
    test_rr(u, RDX);
    uint64_t ohne_map = jcc_feld(u, CC_E);
    x86::alu_m_imm(p, ALU_CMP, W32, m(RDX, M_COUNT), 0);
    wache(u, CC_NE);
    flicken_hier(u, ohne_map);
    mov_rm(u, RDX, m(R11, O_ELEMS));
    x86::alu_m_imm(p, ALU_CMP, W32, m(RDX, V_KIND), int64_t(gc::VEC_REFS));
    wache(u, CC_NE);
    mov_rm(u, RCX, m(R11, O_LENGTH));
    mov32_rm(u, zahl, m(RDX, V_LEN));
    cmp_rr(u, RCX, zahl);
    wache(u, CC_NE);
}

// Array.prototype.push of n values, as the native routine takes it (R11 this, R10 the argument
// words; n 1, or with `mehrere` any at [RSP]): the appends into room that the helper's fast case makes, which are the
// built-in's own Sets of the indices and of "length" then. An extensible array without own named
// keys (so no read-only "length"), every index below its length stored in reference storage with
// room for the n after them, the last below the dense limit; no object on its chain can hold an
// index (the realm's memo of Array.prototype and Object.prototype without index keys current at
// the epoch, both without elements, the array's prototype Array.prototype); no collection phase
// under way (the barrier's plain path). RAX the new length, tagged; every refusal guards
// (u.wachen) with nothing changed, R10, R11 and [RSP] kept.
void push_anhaengen(JitUnit& u, bool mehrere) {
    Puf& p = u.code;
    feld_dicht(u, RSI);
    // The new length within the dense limit (the count is a 32-bit word, the length below the
    // limit after the test), and head + length + n within the storage.
    if (mehrere) {
        mov_rm(u, R8, m(RSP, 0));
        x86::alu_rr(p, ALU_ADD, W64, R8, RCX);
        x86::alu_r_imm(p, ALU_CMP, W64, R8, int64_t(val::DENSE_LIMIT));
        wache(u, CC_A);
        x86::alu_r_m(p, ALU_ADD, W32, RSI, m(RDX, V_HEAD));
        mov_rm(u, R8, m(RSP, 0));
        x86::alu_rr(p, ALU_ADD, W64, R8, RSI);
        x86::rm(p, 0x3B, W64, R8, m(RDX, V_CAP));
        wache(u, CC_A);
    } else {
        x86::alu_r_imm(p, ALU_CMP, W64, RCX, int64_t(val::DENSE_LIMIT));
        wache(u, CC_AE);
        x86::alu_r_m(p, ALU_ADD, W32, RSI, m(RDX, V_HEAD));
        x86::rm(p, 0x3B, W32, RSI, m(RDX, V_CAP));
        wache(u, CC_AE);
    }
    const FestBasis heap = kette_indexfrei(u, R11);
    // The elements in order (counted stores), the vector's count and the array's length.
    mov_rm(u, R9, m(RDX, V_DATA));
    if (mehrere) {
        x86::alu_rr(p, ALU_XOR, W32, RAX, RAX);
        const uint64_t schleife = pos(u);
        mov_rm(u, RDI, mi(R10, RAX, 0));
        mov_mr(u, mi(R9, RSI, 0), RDI);
        x86::alu_r_imm(p, ALU_ADD, W64, RSI, 1);
        x86::alu_r_imm(p, ALU_ADD, W64, RAX, 1);
        x86::rm(p, 0x3B, W64, RAX, m(RSP, 0));
        flicken(u, jcc_feld(u, CC_B), schleife);
        x86::rm(p, 0x01, W64, RAX, fest_wort(u, heap, H_ZAHL));
        x86::rm(p, 0x01, W32, RAX, m(RDX, V_LEN));
        x86::alu_rr(p, ALU_ADD, W64, RCX, RAX);
    } else {
        mov_rm(u, RDI, m(R10, 0));
        mov_mr(u, mi(R9, RSI, 0), RDI);
        x86::alu_m_imm(p, ALU_ADD, W64, fest_wort(u, heap, H_ZAHL), 1);
        x86::alu_m_imm(p, ALU_ADD, W32, m(RDX, V_LEN), 1);
        x86::alu_r_imm(p, ALU_ADD, W64, RCX, 1);
    }
    mov_mr(u, m(R11, O_LENGTH), RCX);
    x86::x_lea(p, W64, RAX, x86::mem_index(RCX, RCX, 1, 1));
}

// Array.prototype.pop, as the native routine takes it (R11 this): the helper's fast case, a
// stored last element of an array push_anhaengen's tests pass up to the chain, its storage of
// references, no collection phase under way. The slot cleared (a counted store), the head back
// at 0 once empty, as array_set_length's truncation leaves the storage. RAX the element; every
// refusal guards (u.wachen) with nothing changed, RSI, R10 and R11 kept.
void pop_abnehmen(JitUnit& u) {
    Puf& p = u.code;
    feld_dicht(u, R8);
    x86::alu_r_imm(p, ALU_SUB, W64, RCX, 1);
    wache(u, CC_B);
    x86::alu_r_imm(p, ALU_CMP, W64, RCX, int64_t(val::DENSE_LIMIT));
    wache(u, CC_AE);
    const FestBasis heap = fest_basis(u, k(K_GC_STATUS), H_BIS, R9);
    x86::alu_m_imm(p, ALU_CMP, W64, fest_wort(u, heap, H_MARKING), 0);
    wache(u, CC_NE);
    x86::alu_r_m(p, ALU_ADD, W32, R8, m(RDX, V_HEAD));
    mov_rm(u, RAX, m(RDX, V_DATA));
    x86::x_lea(p, W64, RAX, x86::mem_index(RAX, R8, 8, -8));
    mov_rr(u, R8, RAX);
    mov_rm(u, RAX, m(R8, 0));
    test_rr(u, RAX);
    wache(u, CC_E);
    x86::rm(p, 0x3B, W64, RAX, m(R13, R_GAP));
    wache(u, CC_E);
    x86::x_mov_m_imm(p, W64, m(R8, 0), 0);
    x86::alu_m_imm(p, ALU_ADD, W64, fest_wort(u, heap, H_ZAHL), 1);
    x86::alu_m_imm(p, ALU_SUB, W32, m(RDX, V_LEN), 1);
    uint64_t nicht_leer = jcc_feld(u, CC_NE);
    x86::x_mov_m_imm(p, W32, m(RDX, V_HEAD), 0);
    flicken_hier(u, nicht_leer);
    mov_mr(u, m(R11, O_LENGTH), RCX);
}

// A store through the unit's shared routine `art`, the value of register c handed over on the
// stack (RDX kept for the routine); 0 is its guard.
static void speicher_ruf(JitUnit& u, uint32_t c, uint32_t art) {
    lade(u, RDI, c);
    x86::x_push_r(u.code, RDI);
    zahl_ruf(u, art);
    x86::x_pop_r(u.code, RDI);
    test_rr(u, RAX);
    wache(u, CC_E);
}

// The typed-array part of an element store (RAX not an array, RCX the untagged small-integer
// index as element_platz leaves it, the value in register c): the commonest kinds inline, the
// rest through the unit's shared routine. Every way out ends behind it. `bekannt` as for geti_ta.
static void seti_ta(JitUnit& u, uint32_t c, const TaArt* bekannt = nullptr) {
    CpBuf enden;
    mem::cp_init(enden);
    if (bekannt != nullptr) {
        // The refusals go to a cold block.
        CpBuf fehl;
        mem::cp_init(fehl);
        ta_direkt_schreiben(u, reg_mem(c), *bekannt, fehl, enden, true, true);
        for (uint64_t i = 0; i < enden.len; i++) flicken_hier(u, enden.ptr[i]);
        const uint32_t werte[KALT_WERTE] = {c, 0, 0, 0, 0};
        kalt_merken(u, KALT_SETI_TA, fehl.ptr, fehl.len, werte);
        mem::cp_free(fehl);
        mem::cp_free(enden);
        return;
    } else {
        x86::alu_m_imm(u.code, ALU_CMP, W8, m(RAX, O_CLS), int64_t(val::CLS_TYPED_ARRAY));
        wache(u, CC_NE);
        ta_direkt(u, 0, TA_INLINE,
                  [&](const TaArt& art, CpBuf& fehl) { ta_direkt_schreiben(u, reg_mem(c), art, fehl, enden, true); });
    }
    ta_wieder_getaggt(u);
    speicher_ruf(u, c, ZAHL_TA_SCHREIBEN);
    for (uint64_t i = 0; i < enden.len; i++) flicken_hier(u, enden.ptr[i]);
    mem::cp_free(enden);
}

// o[i] = v for an element an array already holds: a present element of an array's dense
// storage is always a writable data property (integrity levels and other attributes move
// elements into the property map), so the store is the element's alone. A collection phase under
// way takes the slow path, whose store runs the full barrier. A typed array's element holds no
// reference and needs no barrier; its part is a cold block, as is the append.
static void g_seti_rest(JitUnit& u, uint32_t a, uint32_t b, uint32_t c);
void g_seti(JitUnit& u, uint32_t a, uint32_t b, uint32_t c) {
    ta_element(u, a, b, [&](const TaArt* art) { seti_ta(u, c, art); }, [&]() { g_seti_rest(u, a, b, c); });
}

static void g_seti_rest(JitUnit& u, uint32_t a, uint32_t b, uint32_t c) {
    lade(u, RAX, a);
    lade(u, RCX, b);
    uint64_t ta = 0, hinten = 0;
    element_platz(u, true, &ta, &hinten, a, b);
    lade(u, RSI, c);
    // A small integer is no reference: its store needs no barrier.
    uint64_t w = 0;
    if (smi_bekannt(u, c) || (konst_wort(u, c, &w) && (w & 1) != 0)) mov_mr(u, mi(RDX, RCX, 0), RSI);
    else liste_an(u, u.wachen, uint32_t(schranke_schnell(u, mi(RDX, RCX, 0), RSI)));
    // The append through the unit's shared routine is a cold block as well.
    const uint32_t anhang = uint32_t(hinten);
    const uint32_t werte_anhang[KALT_WERTE] = {c, 0, 1, 0, 0};
    kalt_merken(u, KALT_SETI_TA, &anhang, 1, werte_anhang);
    const uint32_t feld = uint32_t(ta);
    const uint32_t werte[KALT_WERTE] = {c, 0, 0, 0, 0};
    if (ta != 0) kalt_merken(u, KALT_SETI_TA, &feld, 1, werte);
}

// The epoch path: a slot stamped at the current global inline-cache epoch still answers as it did
// then, since every change that could alter the answer moves the epoch. RDX = the inline-cache
// words, R8D = epoch x 2 + 1 (the kind-1 stamp). The stamp not matching jumps to the field
// returned; a kind-1 stamp over another global object jumps to *fremd; on fall-through RSI is the
// kind-1 slot's Prop.
uint64_t name_epoche(JitUnit& u, uint32_t slot, uint64_t* fremd) {
    ic_basis(u);
    mov32_rm(u, R8, fest_mem(u, k(K_EPOCHE) + val::GLOB_EPOCH_ODD, R8));
    x86::rm(u.code, 0x39, W32, R8, m(RDX, ic_off(slot, 3)));  // CMP [word 3], R8D
    uint64_t anders = jcc_feld(u, CC_NE);
    mov_rm(u, RSI, feld(R13, K_R_GLOBAL));
    cmp_mr(u, m(RDX, ic_off(slot, 0)), RSI);
    *fremd = jcc_feld(u, CC_NE);
    mov_rm(u, RSI, m(RDX, ic_off(slot, 4)));
    return anders;
}

// Stamps slot n with the current epoch after a full hit (kind 1 odd, kind 2 even); RDX is still
// the inline-cache words.
void epoche_auffrischen(JitUnit& u, uint32_t slot, bool ungerade) {
    if (k(K_EPOCHE) == 0) return;
    mov32_rm(u, R8, fest_mem(u, k(K_EPOCHE) + (ungerade ? val::GLOB_EPOCH_ODD : val::GLOB_EPOCH_EVEN), R8));
    x86::rm(u.code, 0x89, W32, R8, m(RDX, ic_off(slot, 3)));
}

// The global environment's part of a name site (RAX the global environment): RDX = the site's
// cache words, a guard unless the realm's stamp is the cached one. Kind 2 (a binding among the
// first four slots; with `schreiben` also below the environment's inline count) goes on here with
// RCX its slot and its flags AND maske equal to soll, else a guard; a slot from 4 on jumps to
// *weit when given, else guards. The field returned jumps to kind 1 (global_art1).
uint64_t global_wache(JitUnit& u, uint32_t slot, uint32_t maske, uint32_t soll, bool schreiben, uint64_t* weit) {
    ic_basis(u);
    mov32_rm(u, RCX, m(RDX, ic_off(slot, 6)));
    mov_rm(u, RSI, feld(R13, K_R_STEMPEL));
    x86::rr(u.code, 0x39, W32, RCX, RSI);
    wache(u, CC_NE);
    mov32_rm(u, RCX, m(RDX, ic_off(slot, 7)));
    x86::alu_r_imm(u.code, ALU_CMP, W32, RCX, 2);
    const uint64_t art1 = jcc_feld(u, CC_NE);
    mov32_rm(u, RCX, m(RDX, ic_off(slot, 4)));
    x86::alu_r_imm(u.code, ALU_CMP, W64, RCX, 4);
    if (weit != nullptr) *weit = jcc_feld(u, CC_AE);
    else wache(u, CC_AE);
    if (schreiben) {
        x86::rm(u.code, 0x3B, W64, RCX, m(RAX, E_INLINE_N));
        wache(u, CC_AE);
    }
    mov_rm(u, RSI, mi(RAX, RCX, E_FLAGS0));
    x86::alu_r_imm(u.code, ALU_AND, W32, RSI, int64_t(maske));
    x86::alu_r_imm(u.code, ALU_CMP, W32, RSI, int64_t(soll));
    wache(u, CC_NE);
    return art1;
}

// Kind 1 of a global name site, reached by the field global_wache answered: RSI = the cached
// Prop of the global object, its attributes AND maske equal to soll, else a guard.
void global_art1(JitUnit& u, uint32_t slot, uint64_t art1, uint64_t maske, uint64_t soll) {
    flicken_hier(u, art1);
    name_art1(u, slot);
    mov_rm(u, RDI, m(RSI, P_ATTRS));
    x86::alu_r_imm(u.code, ALU_AND, W32, RDI, int64_t(maske));
    x86::alu_r_imm(u.code, ALU_CMP, W32, RDI, int64_t(soll));
    wache(u, CC_NE);
}

// Register a = the name key read by helper-table entry 48: through the site's cache slot as the
// executor serves it, else the short walk of the executor's lookup; a guard when it needs the
// full one. In the shared routine the position, key and destination come from its frame.
void name_lesen(JitUnit& u, uint32_t a, uint32_t key) {
    mov_rr(u, RDI, R13);
    mov_rr(u, RSI, R12);
    if (u.geteilt) {
        mov_rm(u, RDX, m(RSP, G_POS));
        mov_rm(u, RCX, m(RSP, G_KEY));
        mov_rm(u, R8, m(RSP, G_AUS));
    } else {
        x86::x_mov_r_imm(u.code, W32, RDX, int64_t(uint32_t(u.akt)));
        x86::x_mov_r_imm(u.code, W64, RCX, int64_t(key));
        x86::x_lea(u.code, W64, R8, reg_mem(a));
    }
    ruf_eintrag(u, K_NAME_LESEN);
    x86::x_test_rr(u.code, W32, RAX, RAX);
    wache(u, CC_E);
}

// A name site's value (register r) into register a, or in the shared routine to the destination
// its site handed over (RDI is spent).
static void name_wert(JitUnit& u, uint32_t a, uint32_t r) {
    if (!u.geteilt) {
        speichere(u, a, r);
        return;
    }
    mov_rm(u, RDI, m(RSP, G_AUS));
    mov_mr(u, m(RDI, 0), r);
}

// The whole name read of a site with cache slot `slot` into register a (in the shared routine, to
// the destination its site handed over): the epoch paths, the global environment's kinds, local
// bindings near and far, global bindings further out, and the executor's short walk last.
static void name_voll(JitUnit& u, uint32_t a, uint32_t slot, uint32_t key) {
    mov_rm(u, RAX, feld(R12, K_F_ENV));
    x86::rm(u.code, 0x3B, W64, RAX, globale_umgebung());
    uint64_t oertlich = jcc_feld(u, CC_NE);
    uint64_t ende0 = 0, ende00 = 0, voll1 = 0, voll2 = 0, voll3 = 0;
    if (k(K_EPOCHE) != 0) {
        uint64_t art2 = name_epoche(u, slot, &voll1);
        mov_rm(u, RSI, m(RSI, P_VALUE));
        name_wert(u, a, RSI);
        ende0 = jmp_feld(u);
        flicken_hier(u, art2);
        x86::alu_r_imm(u.code, ALU_XOR, W32, R8, 1);
        x86::rm(u.code, 0x39, W32, R8, m(RDX, ic_off(slot, 3)));
        voll2 = jcc_feld(u, CC_NE);
        mov32_rm(u, RCX, m(RDX, ic_off(slot, 4)));
        x86::alu_r_imm(u.code, ALU_CMP, W64, RCX, 4);
        voll3 = jcc_feld(u, CC_AE);
        mov_rm(u, RSI, mi(RAX, RCX, E_VAL0));
        name_wert(u, a, RSI);
        ende00 = jmp_feld(u);
        flicken_hier(u, voll1);
        flicken_hier(u, voll2);
        flicken_hier(u, voll3);
    }
    // The global environment: kind 1 (a data property of the global object) or kind 2 (a binding
    // among the first four slots of the global environment).
    uint64_t art2_weit = 0;
    const uint64_t art1 = global_wache(u, slot, B_INIT | B_MAPPED, B_INIT, false, k(K_NAME_LESEN) != 0 ? &art2_weit : nullptr);
    mov_rm(u, RSI, mi(RAX, RCX, E_VAL0));
    name_wert(u, a, RSI);
    epoche_auffrischen(u, slot, false);
    uint64_t ende1 = jmp_feld(u);
    global_art1(u, slot, art1, val::ATTR_ACCESSOR, 0);
    mov_rm(u, RSI, m(RSI, P_VALUE));
    name_wert(u, a, RSI);
    epoche_auffrischen(u, slot, true);
    uint64_t ende2 = jmp_feld(u);
    flicken_hier(u, oertlich);
    uint64_t andere = 0, weit = 0;
    const bool zweit = k(K_NAME_LESEN) != 0;
    name_art3(u, slot, key, B_INIT | B_MAPPED, B_INIT, zweit ? &andere : nullptr, zweit ? &weit : nullptr);
    mov_rm(u, RSI, mi(RAX, RCX, E_VAL0));
    name_wert(u, a, RSI);
    if (andere != 0) {
        uint64_t ende3 = jmp_feld(u);
        // A local binding from slot 4, proved by the key its slot holds.
        flicken_hier(u, weit);
        CpBuf fehl;
        mem::cp_init(fehl);
        name_art3_weit(u, key, B_INIT | B_MAPPED, B_INIT, fehl);
        mehr_index(u, ME_VAL, RDX, fehl);
        name_wert(u, a, RDX);
        uint64_t ende4 = jmp_feld(u);
        // A global binding reached through environments further out.
        flicken_hier(u, andere);
        global_tief(u, slot, key, fehl);
        name_wert(u, a, RSI);
        uint64_t ende5 = jmp_feld(u);
        // Forms the inline paths do not take: global bindings from slot 4 and names the
        // executor's cache does not serve.
        for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
        mem::cp_free(fehl);
        if (art2_weit != 0) flicken_hier(u, art2_weit);
        name_lesen(u, a, key);
        flicken_hier(u, ende3);
        flicken_hier(u, ende4);
        flicken_hier(u, ende5);
    }
    if (ende0 != 0) flicken_hier(u, ende0);
    if (ende00 != 0) flicken_hier(u, ende00);
    flicken_hier(u, ende1);
    flicken_hier(u, ende2);
}

void g_ldname_ohne_ic(JitUnit& u, uint32_t a, uint32_t key) { name_lesen(u, a, key); }

// Kind-3 hits further out than this are left to the shared routine.
constexpr uint32_t NAME_TIEFE_INLINE = 3;
// Sites of a unit given global_innen_lesen's walk: the rest share the routine, which keeps a
// body of many global reads small.
constexpr uint32_t GLOBAL_INNEN_MAX = 24;

// 1 when a memo of the site (cache slot from 1) shows its way out once met an environment whose
// key bits did not clear the key: the inline walk by key bits alone would then keep missing.
static bool bit_gekreuzt(const JitUnit& u, uint32_t slot) {
    if (u.bc == nullptr || slot == 0) return false;
    const bc::BcState& st = *u.bc;
    const uint64_t s0 = slot - 1;
    for (uint64_t big = 0; big < bc::SKIP_MEMO_SITE; big++)
        if (st.skip_memo[(s0 * bc::SKIP_MEMO_SITE + big) % bc::SKIP_MEMO_SIZE].slot == slot) return true;
    return st.pass_memo[s0 % bc::PASS_MEMO_SIZE].slot == slot;
}

// Out from RAX through `tiefe` environments, each passed when it is of an even kind (no binding
// object's) and has no bit of key (R8 the bit); a level that may hold the key jumps to a
// field added to kalt.
// With `beobachten` every level passed becomes watched, so that a binding declared in one since
// moves the realm's watched_decls (what a way memo's stamp holds).
static void umgebungen_hinaus(JitUnit& u, uint32_t key, uint32_t tiefe, CpBuf& kalt, bool beobachten = false) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, kalt, uint32_t(jcc_feld(u, cc))); };
    if (tiefe != 0) x86::x_mov_r_imm(p, W64, R8, int64_t(val::env_key_bit(key)));
    for (uint32_t i = 0; i < tiefe; i++) {
        x86::x_test_m_imm(p, W8, m(RAX, E_KIND), 1);  // a binding object's kind
        nein(CC_NE);
        x86::rm(p, 0x85, W64, R8, m(RAX, E_KEY_BITS));  // TEST [key_bits], R8
        nein(CC_NE);
        if (beobachten) x86::x_mov_m_imm(p, W32, m(RAX, E_WATCHED), 1);
        mov_rm(u, RAX, m(RAX, E_PARENT_W));
        test_rr(u, RAX);
        nein(CC_E);
    }
}

// The epoch path of a kind-1 site's global part, RDX the inline-cache words: a slot stamped at the
// present epoch over the realm's global object still holds the data Prop the full proof would
// find, and register a = its value, the field returned jumping past the full proof. Other slots
// jump to *voll1 and *voll2, where the full proof follows with RDX kept.
// Whether the code reaches a global read's memo words without a register; the miss's target
// then loads RDI with the memo (zelle_fehlt_rdi), which the read left out.
static bool zelle_direkt(const JitUnit& u, uint64_t memo) {
    return fest_direkt(u, memo + NM_ZSTEMPEL) && fest_direkt(u, memo + NM_ZELLE);
}
static void zelle_fehlt_rdi(JitUnit& u, uint64_t memo) {
    if (zelle_direkt(u, memo)) x86::x_mov_r_imm(u.code, W64, RDI, int64_t(memo));
}
// A name read's value into register a through RAX, which then holds register a: the next
// instruction's read of it is left out. Only at the end of a read's form, where RAX is spent.
static void name_wert_rax(JitUnit& u, uint32_t a, const Mem& x) {
    mov_rm(u, RAX, x);
    speichere(u, a, RAX);
}

// The cell words of a global read's memo (RDI = memo unless zelle_direkt), R8D = the present odd
// epoch stamp: the value through the memo's Prop when its stamp is that one. The field answered
// jumps on a miss, RDI and R8D kept. The memo's Prop is one a cache slot held stamped at the same
// epoch, and no change the epoch does not follow can make it another binding's or a removed one's.
static uint64_t zelle_lesen(JitUnit& u, uint32_t a, uint64_t memo, uint64_t* lesen = nullptr) {
    Puf& p = u.code;
    const bool direkt = zelle_direkt(u, memo);
    if (!direkt) x86::x_mov_r_imm(p, W64, RDI, int64_t(memo));
    auto wort = [&](int32_t off) { return direkt ? fest_direkt_mem(u, memo + uint64_t(off)) : m(RDI, off); };
    mov32_rm(u, R8, fest_mem(u, k(K_EPOCHE) + val::GLOB_EPOCH_ODD, R8));
    x86::rm(p, 0x39, W32, R8, wort(NM_ZSTEMPEL));  // CMP [stamp], R8D
    const uint64_t fehl = jcc_feld(u, CC_NE);
    if (lesen != nullptr) *lesen = pos(u);
    mov_rm(u, RSI, wort(NM_ZELLE));
    name_wert_rax(u, a, m(RSI, P_VALUE));
    return fehl;
}

// The kind-1 epoch path of a global read's cache slot (RDX its words, R8D the present odd stamp):
// RSI = the slot's Prop when the slot is stamped at the present epoch over the realm's global
// object, else jumps to *voll1 or *voll2 with RDX kept. With a memo (RDI) the memo takes the Prop
// and the stamp.
static void epoche_prop(JitUnit& u, uint32_t slot, bool merken, uint64_t* voll1, uint64_t* voll2) {
    Puf& p = u.code;
    x86::rm(p, 0x39, W32, R8, m(RDX, ic_off(slot, 3)));  // CMP [word 3], R8D
    *voll1 = jcc_feld(u, CC_NE);
    mov_rm(u, RSI, feld(R13, K_R_GLOBAL));
    cmp_mr(u, m(RDX, ic_off(slot, 0)), RSI);
    *voll2 = jcc_feld(u, CC_NE);
    mov_rm(u, RSI, m(RDX, ic_off(slot, 4)));
    if (merken) {
        x86::rm(p, 0x89, W32, R8, m(RDI, NM_ZSTEMPEL));
        mov_mr(u, m(RDI, NM_ZELLE), RSI);
    }
}

static uint64_t global_epoche_lesen(JitUnit& u, uint32_t a, uint32_t slot, uint64_t* voll1, uint64_t* voll2,
                                    uint64_t memo = 0) {
    if (memo != 0) {
        // The memo's cell first; a miss refills it from the slot's epoch path.
        uint64_t lesen = 0;
        const uint64_t fuellen = zelle_lesen(u, a, memo, &lesen);
        const uint64_t ende = jmp_feld(u);
        flicken_hier(u, fuellen);
        zelle_fehlt_rdi(u, memo);
        epoche_prop(u, slot, true, voll1, voll2);
        flicken(u, jmp_feld(u), lesen);
        return ende;
    }
    mov32_rm(u, R8, fest_mem(u, k(K_EPOCHE) + val::GLOB_EPOCH_ODD, R8));
    epoche_prop(u, slot, false, voll1, voll2);
    name_wert_rax(u, a, m(RSI, P_VALUE));
    return jmp_feld(u);
}

// A global object's property (kind 1) read by a site `tiefe` environments below the global one,
// RAX the site's environment (not the global one): the levels out passed by key bits as the
// local kind passes them, the global part proved as global_tief proves it (not by the epoch,
// which watched prototypes move too often for a stamp made at the fill). Misses jump to fields
// added to kalt.
static void global_innen_lesen(JitUnit& u, uint32_t a, uint32_t slot, uint32_t key, uint32_t w7, uint32_t tiefe,
                               uint64_t memo, CpBuf& kalt) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, kalt, uint32_t(jcc_feld(u, cc))); };
    test_rr(u, RAX);
    nein(CC_E);
    ic_basis(u);
    x86::alu_m_imm(p, ALU_CMP, W32, m(RDX, ic_off(slot, 7)), int64_t(w7));
    nein(CC_NE);
    umgebungen_hinaus(u, key, tiefe, kalt);
    x86::rm(p, 0x3B, W64, RAX, globale_umgebung());
    nein(CC_NE);
    uint64_t voll1 = 0, voll2 = 0;
    const uint64_t ende = global_epoche_lesen(u, a, slot, &voll1, &voll2, memo);
    flicken_hier(u, voll1);
    flicken_hier(u, voll2);
    mov32_rm(u, RSI, m(RDX, ic_off(slot, 6)));
    x86::rm(p, 0x3B, W32, RSI, feld(R13, K_R_STEMPEL));
    nein(CC_NE);
    mov_rm(u, RSI, feld(R13, K_R_GLOBAL));
    cmp_mr(u, m(RDX, ic_off(slot, 0)), RSI);
    nein(CC_NE);
    mov32_rm(u, RDI, m(RSI, O_VER));
    x86::rm(p, 0x3B, W32, RDI, m(RDX, ic_off(slot, 2)));
    nein(CC_NE);
    mov_rm(u, RSI, m(RDX, ic_off(slot, 4)));
    x86::x_test_m_bits(p, m(RSI, P_ATTRS), uint32_t(val::ATTR_ACCESSOR));
    nein(CC_NE);
    mov_rm(u, RAX, m(RSI, P_VALUE));
    // Proved in full: the next runs take the epoch path until the epoch moves.
    epoche_auffrischen(u, slot, true);
    speichere(u, a, RAX);
    flicken_hier(u, ende);
}

constexpr uint32_t NAME_KEIN_SLOT = 0xFFFFFFFFu;

// The binding in slot s of the site's own environment: the slot in use holding the key, with
// (flags & maske) == soll, is what the lookup would find first. Answers the register holding the
// slot's base (RAX = the environment, or RDI = its overflow words) and the value's offset from it.
// Anything else jumps to a field added to kalt.
struct NameOrt {
    uint32_t basis;
    int32_t wert;
};

static NameOrt slot_ort(JitUnit& u, uint32_t s, uint32_t key, uint32_t maske, uint32_t soll, CpBuf& kalt);

static NameOrt name_direkt_ort(JitUnit& u, uint32_t s, uint32_t key, uint32_t maske, uint32_t soll, CpBuf& kalt) {
    auto nein = [&](uint32_t cc) { liste_an(u, kalt, uint32_t(jcc_feld(u, cc))); };
    mov_rm(u, RAX, feld(R12, K_F_ENV));
    test_rr(u, RAX);
    nein(CC_E);
    return slot_ort(u, s, key, maske, soll, kalt);
}

// name_direkt_ort's test of slot s for the environment already in RAX.
static NameOrt slot_ort(JitUnit& u, uint32_t s, uint32_t key, uint32_t maske, uint32_t soll, CpBuf& kalt) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, kalt, uint32_t(jcc_feld(u, cc))); };
    uint32_t basis = RAX;
    int32_t schl = E_KEY0 + int32_t(8 * s), flags = E_FLAGS0 + int32_t(8 * s), wert = E_VAL0 + int32_t(8 * s);
    if (s < 4) {
        if (!inline_schluessel_reicht(key)) {
            x86::alu_m_imm(p, ALU_CMP, W64, m(RAX, E_INLINE_N), int64_t(s));
            nein(CC_BE);
        }
    } else {
        const uint32_t i = s - 4;
        x86::alu_m_imm(p, ALU_CMP, W32, m(RAX, E_MORE_N), int64_t(i));
        nein(CC_BE);
        mov_rm(u, RDI, m(RAX, E_MORE));
        basis = RDI;
        schl = int32_t(8 * (val::ENV_MORE_WORDS * i + ME_KEY));
        flags = int32_t(8 * (val::ENV_MORE_WORDS * i + ME_FLAGS));
        wert = int32_t(8 * (val::ENV_MORE_WORDS * i + ME_VAL));
    }
    schluessel_cmp(u, m(basis, schl), key);
    nein(CC_NE);
    mov_rm(u, RSI, m(basis, flags));
    x86::alu_r_imm(p, ALU_AND, W32, RSI, int64_t(maske));
    x86::alu_r_imm(p, ALU_CMP, W32, RSI, int64_t(soll));
    nein(CC_NE);
    return NameOrt{basis, wert};
}

// Register a = the binding in slot s of the site's own environment, initialised and not mapped to
// an arguments object. Anything else jumps to a field added to kalt.
static void name_direkt(JitUnit& u, uint32_t a, uint32_t s, uint32_t key, CpBuf& kalt) {
    const NameOrt o = name_direkt_ort(u, s, key, B_INIT | B_MAPPED, B_INIT, kalt);
    name_wert_rax(u, a, m(o.basis, o.wert));
}

// A top-level lexical binding (slot s of the global environment) read by a site `tiefe`
// environments below the global one, RAX the site's environment: the levels out passed by key
// bits as global_innen_lesen passes them. Misses jump to fields added to kalt.
static void global_lex_innen_lesen(JitUnit& u, uint32_t a, uint32_t s, uint32_t key, uint32_t tiefe, CpBuf& kalt) {
    auto nein = [&](uint32_t cc) { liste_an(u, kalt, uint32_t(jcc_feld(u, cc))); };
    test_rr(u, RAX);
    nein(CC_E);
    umgebungen_hinaus(u, key, tiefe, kalt);
    x86::rm(u.code, 0x3B, W64, RAX, globale_umgebung());
    nein(CC_NE);
    const NameOrt o = slot_ort(u, s, key, B_INIT | B_MAPPED, B_INIT, kalt);
    name_wert_rax(u, a, m(o.basis, o.wert));
}


// r = a way memo's stamp: declarations in watched environments plus the collection count. Both
// only grow, so an equal sum means neither moved: no environment of the way gained a binding and
// no collection could have reused an address. t is spent.
static void name_stempel(JitUnit& u, uint32_t r, uint32_t t) {
    mov_rm(u, r, m(R13, R_WATCHED_DECLS));
    x86::x_add_r_m(u.code, W64, r, fest_mem(u, k(K_GC_ZAEHLER), t));
}

// RAX = the environment the site's way memo holds, when the memo was proved from the site's
// present environment under the present stamp; misses jump to fields added to fehl. The memo's
// words are read without a register when the code reaches them, else through RDX (the misses
// load what they need again). RSI and RDI are spent.
static void name_memo_halter(JitUnit& u, uint64_t memo, CpBuf& fehl) {
    const bool direkt = fest_direkt(u, memo + NM_VON) && fest_direkt(u, memo + NM_HALTER);
    if (!direkt) x86::x_mov_r_imm(u.code, W64, RDX, int64_t(memo));
    auto wort = [&](int32_t off) { return direkt ? fest_direkt_mem(u, memo + uint64_t(off)) : m(RDX, off); };
    mov_rm(u, RAX, feld(R12, K_F_ENV));
    cmp_mr(u, wort(NM_VON), RAX);
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
    name_stempel(u, RSI, RDI);
    cmp_mr(u, wort(NM_STEMPEL), RSI);
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
    mov_rm(u, RAX, wort(NM_HALTER));
}

// Register a = the binding in slot s of the environment the site's way memo holds, when the memo
// was proved from the site's present environment under the present stamp. The slot held the key
// then (bindings never leave an environment); its flags are tested each time (a let binding in
// its dead zone, a parameter that an arguments object maps). Misses jump to fields added to voll.
static void name_memo_lesen(JitUnit& u, uint32_t a, uint32_t s, uint64_t memo, CpBuf& voll) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, voll, uint32_t(jcc_feld(u, cc))); };
    name_memo_halter(u, memo, voll);
    uint32_t basis = RAX;
    int32_t flags = E_FLAGS0 + int32_t(8 * s), wert = E_VAL0 + int32_t(8 * s);
    if (s >= 4) {
        mov_rm(u, RDI, m(RAX, E_MORE));
        basis = RDI;
        flags = int32_t(8 * (val::ENV_MORE_WORDS * (s - 4) + ME_FLAGS));
        wert = int32_t(8 * (val::ENV_MORE_WORDS * (s - 4) + ME_VAL));
    }
    mov_rm(u, RSI, m(basis, flags));
    x86::alu_r_imm(p, ALU_AND, W32, RSI, int64_t(B_INIT | B_MAPPED));
    x86::alu_r_imm(p, ALU_CMP, W32, RSI, int64_t(B_INIT));
    nein(CC_NE);
    name_wert_rax(u, a, m(basis, wert));
}

// One level of an environment walk: RAX (optionally marked watched) steps to its parent, R9
// counts the levels left; a missing parent or the last level spent jumps to a field added to kalt.
static void stufe_weiter(JitUnit& u, uint64_t schleife, CpBuf& kalt, bool bewachen) {
    Puf& p = u.code;
    if (bewachen) x86::x_mov_m_imm(p, W32, m(RAX, E_WATCHED), 1);
    mov_rm(u, RAX, m(RAX, E_PARENT_W));
    test_rr(u, RAX);
    liste_an(u, kalt, uint32_t(jcc_feld(u, CC_E)));
    x86::alu_r_imm(p, ALU_SUB, W32, R9, 1);
    flicken(u, jcc_feld(u, CC_NE), schleife);
    liste_an(u, kalt, uint32_t(jmp_feld(u)));
}

// The environment in RAX passed when no slot of it holds key: its inline keys and up to
// ENV_SCAN_MAX further slots compared, then a jump to weiter. A slot holding the key, or more
// further slots than that, jumps to a field added to kalt. RCX, RDX and RDI are spent.
static void env_ohne_schluessel(JitUnit& u, uint32_t key, uint64_t weiter, CpBuf& kalt) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, kalt, uint32_t(jcc_feld(u, cc))); };
    x86::x_mov_r_imm(p, W64, RDX, int64_t(key));
    CpBuf innen_ende;
    mem::cp_init(innen_ende);
    for (uint32_t i = 0; i < val::ENV_INLINE; i++) {
        x86::alu_m_imm(p, ALU_CMP, W64, m(RAX, E_INLINE_N), int64_t(i));
        liste_an(u, innen_ende, uint32_t(jcc_feld(u, CC_BE)));
        x86::rm(p, 0x3B, W64, RDX, m(RAX, E_KEY0 + int32_t(8 * i)));
        nein(CC_E);
    }
    for (uint64_t i = 0; i < innen_ende.len; i++) flicken_hier(u, innen_ende.ptr[i]);
    mem::cp_free(innen_ende);
    mov32_rm(u, RCX, m(RAX, E_MORE_N));
    test_rr(u, RCX);
    flicken(u, jcc_feld(u, CC_E), weiter);
    x86::alu_r_imm(p, ALU_CMP, W32, RCX, int64_t(val::ENV_SCAN_MAX));
    nein(CC_A);
    mov_rm(u, RDI, m(RAX, E_MORE));
    test_rr(u, RDI);
    nein(CC_E);
    const uint64_t suche = pos(u);
    x86::rm(p, 0x3B, W64, RDX, m(RDI, int32_t(8 * ME_KEY)));
    nein(CC_E);
    x86::alu_r_imm(p, ALU_ADD, W64, RDI, int64_t(8 * val::ENV_MORE_WORDS));
    x86::alu_r_imm(p, ALU_SUB, W32, RCX, 1);
    flicken(u, jcc_feld(u, CC_NE), suche);
    flicken(u, jmp_feld(u), weiter);
}

// A global read (kind 1 of the cache slot, or with lex_slot a top-level lexical binding) from a
// site whose way out crosses environments that key bits alone do not pass. The levels out are
// passed by key bits up to the first whose bit of the key is set; from that one the site's way
// memo, keyed to it under the present stamp, proves that no environment up to the global one
// holds the key. The global part is proved each time as global_innen_lesen proves it. The
// refill walks on from that environment through at most NAME_DEPTH_LIMIT + 1 in all, each of an
// even kind (no binding object's) and without a slot holding the key (at most ENV_SCAN_MAX
// slots past the inline ones scanned), making each watched. Misses jump to fields added to kalt.
static void global_weg_lesen(JitUnit& u, uint32_t a, uint32_t slot, uint32_t key, uint32_t lex_slot, uint64_t memo,
                             CpBuf& kalt) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, kalt, uint32_t(jcc_feld(u, cc))); };
    // Environments of a binding object's kind miss; the global one ends the walk.
    auto ohne_with = [&] {
        x86::x_test_m_imm(p, W8, m(RAX, E_KIND), 1);
        nein(CC_NE);
    };
    // RDX = the memo; whether its word at `wort` is RAX under the present stamp (two jumps on a miss).
    struct Fehl { uint64_t wort, stempel; };
    auto memo_haelt = [&](int32_t wort) {
        x86::x_mov_r_imm(p, W64, RDX, int64_t(memo));
        cmp_mr(u, m(RDX, wort), RAX);
        const uint64_t f1 = jcc_feld(u, CC_NE);
        name_stempel(u, RSI, RDI);
        cmp_mr(u, m(RDX, NM_STEMPEL), RSI);
        return Fehl{f1, jcc_feld(u, CC_NE)};
    };
    mov_rm(u, RAX, feld(R12, K_F_ENV));
    test_rr(u, RAX);
    nein(CC_E);
    // The start: the site's environment proved under the way's stamp needs no walk.
    const Fehl gehen = memo_haelt(NM_START);
    mov_rm(u, RAX, m(RDX, NM_HALTER));
    const uint64_t ziel0 = jmp_feld(u);
    flicken_hier(u, gehen.wort);
    flicken_hier(u, gehen.stempel);
    rax_vergessen(u);
    x86::x_mov_r_imm(p, W64, R8, int64_t(val::env_key_bit(key)));
    x86::x_mov_r_imm(p, W32, R9, int64_t(interp::NAME_DEPTH_LIMIT + 1));
    const uint64_t schleife = pos(u);
    x86::rm(p, 0x3B, W64, RAX, globale_umgebung());
    const uint64_t ziel1 = jcc_feld(u, CC_E);
    ohne_with();
    x86::rm(p, 0x85, W64, R8, m(RAX, E_KEY_BITS));  // TEST [key_bits], R8
    const uint64_t gekreuzt = jcc_feld(u, CC_NE);
    // Passed by key bits and made watched: a binding declared in it since moves the stamp, so
    // that the start the memo takes below stays proved.
    stufe_weiter(u, schleife, kalt, true);
    // The first environment whose key bits do not pass: the memo keyed to it.
    flicken_hier(u, gekreuzt);
    const Fehl fuellen = memo_haelt(NM_VON);
    // Every environment from the start is proved now and watched: the start is the memo's.
    mov_rm(u, RSI, feld(R12, K_F_ENV));
    mov_mr(u, m(RDX, NM_START), RSI);
    mov_rm(u, RAX, m(RDX, NM_HALTER));
    const uint64_t ziel2 = jmp_feld(u);
    // The refill from that environment (R10 keeps it).
    flicken_hier(u, fuellen.wort);
    flicken_hier(u, fuellen.stempel);
    mov_rr(u, R10, RAX);
    const uint64_t zum_pruefen = jmp_feld(u);
    const uint64_t schleife2 = pos(u);
    x86::rm(p, 0x3B, W64, RAX, globale_umgebung());
    const uint64_t am_ziel = jcc_feld(u, CC_E);
    ohne_with();
    x86::rm(p, 0x85, W64, R8, m(RAX, E_KEY_BITS));
    const uint64_t bit_gesetzt = jcc_feld(u, CC_NE);
    const uint64_t weiter = pos(u);
    stufe_weiter(u, schleife2, kalt, true);
    // The key's bit is set: the environment is passed when the site's skip memo holds it at its
    // present slot count, or when no slot holds the key.
    flicken_hier(u, bit_gesetzt);
    flicken_hier(u, zum_pruefen);
    if (k(K_BC_SKIP) != 0) {
        mov_rm(u, R11, m(RAX, E_INLINE_N));
        mov32_rm(u, RSI, m(RAX, E_MORE_N));
        x86::alu_rr(p, ALU_ADD, W64, R11, RSI);
        for (uint64_t big = 0; big < bc::SKIP_MEMO_SITE; big++) {
            const uint64_t eintrag = (uint64_t(slot - 1) * bc::SKIP_MEMO_SITE + big) % bc::SKIP_MEMO_SIZE;
            mov_rm(u, RDI, bc_zustand());
            x86::x_lea(p, W64, RDI, m(RDI, int32_t(ko(K_BC_SKIP) + eintrag * sizeof(bc::BcSkipMemo))));
            cmp_mr(u, m(RDI, SM_ENV), RAX);
            const uint64_t n1 = jcc_feld(u, CC_NE);
            x86::alu_m_imm(p, ALU_CMP, W32, m(RDI, SM_SLOT), int64_t(slot));
            const uint64_t n2 = jcc_feld(u, CC_NE);
            mov32_rm(u, RSI, m(RDI, SM_COUNT));
            cmp_rr(u, R11, RSI);
            flicken(u, jcc_feld(u, CC_E), weiter);
            flicken_hier(u, n1);
            flicken_hier(u, n2);
        }
    }
    env_ohne_schluessel(u, key, weiter, kalt);
    // The global environment reached: the memo takes the way, and the start with it (the levels
    // before R10 were passed by key bits and made watched on the way here).
    flicken_hier(u, am_ziel);
    x86::x_mov_r_imm(p, W64, RDI, int64_t(memo));
    mov_mr(u, m(RDI, NM_VON), R10);
    name_stempel(u, R9, R11);
    mov_mr(u, m(RDI, NM_STEMPEL), R9);
    mov_mr(u, m(RDI, NM_HALTER), RAX);
    mov_rm(u, R9, feld(R12, K_F_ENV));
    mov_mr(u, m(RDI, NM_START), R9);
    const uint64_t nach = jmp_feld(u);
    // The global environment reached by key bits alone, every level passed made watched: the
    // memo takes the start under the present stamp, its way (proved under an older one) dropped.
    flicken_hier(u, ziel1);
    x86::x_mov_r_imm(p, W64, RDI, int64_t(memo));
    x86::x_mov_m_imm(p, W64, m(RDI, NM_VON), 1);
    name_stempel(u, R9, R11);
    mov_mr(u, m(RDI, NM_STEMPEL), R9);
    mov_mr(u, m(RDI, NM_HALTER), RAX);
    mov_rm(u, R9, feld(R12, K_F_ENV));
    mov_mr(u, m(RDI, NM_START), R9);
    // RAX = the global environment.
    flicken_hier(u, nach);
    flicken_hier(u, ziel0);
    flicken_hier(u, ziel2);
    if (lex_slot != NAME_KEIN_SLOT) {
        const NameOrt o = slot_ort(u, lex_slot, key, B_INIT | B_MAPPED, B_INIT, kalt);
        name_wert_rax(u, a, m(o.basis, o.wert));
        return;
    }
    ic_basis(u);
    uint64_t voll1 = 0, voll2 = 0;
    const uint64_t ende = global_epoche_lesen(u, a, slot, &voll1, &voll2, memo);
    flicken_hier(u, voll1);
    flicken_hier(u, voll2);
    mov32_rm(u, RSI, m(RDX, ic_off(slot, 7)));
    x86::alu_r_imm(p, ALU_AND, W32, RSI, 0xFF);
    x86::alu_r_imm(p, ALU_CMP, W32, RSI, 1);
    nein(CC_NE);
    mov32_rm(u, RSI, m(RDX, ic_off(slot, 6)));
    x86::rm(p, 0x3B, W32, RSI, feld(R13, K_R_STEMPEL));
    nein(CC_NE);
    mov_rm(u, RSI, feld(R13, K_R_GLOBAL));
    test_rr(u, RSI);
    nein(CC_E);
    cmp_mr(u, m(RDX, ic_off(slot, 0)), RSI);
    nein(CC_NE);
    mov32_rm(u, RDI, m(RSI, O_VER));
    x86::rm(p, 0x3B, W32, RDI, m(RDX, ic_off(slot, 2)));
    nein(CC_NE);
    mov_rm(u, RSI, m(RDX, ic_off(slot, 4)));
    test_rr(u, RSI);
    nein(CC_E);
    x86::x_test_m_bits(p, m(RSI, P_ATTRS), uint32_t(val::ATTR_ACCESSOR));
    nein(CC_NE);
    mov_rm(u, RAX, m(RSI, P_VALUE));
    // Proved in full: the next runs take the epoch path until the epoch moves.
    epoche_auffrischen(u, slot, true);
    speichere(u, a, RAX);
    flicken_hier(u, ende);
}

// Levels a way memo's refill examines from the site's present environment: the depth its cache
// showed and the nearer ones, which the same code meets when a call made its environment or not.
constexpr uint32_t NAME_WEG_STUFEN = NAME_TIEFE_INLINE + 1;

// The way memo's refill without the cache: out from the site's present environment through at
// most `stufen` environments, each of an even kind (no binding object's), to the one holding
// the key initialised and not mapped in slot s (bindings never leave an environment, so that slot
// is what the lookup finds). An environment passed has no bit of the key or, its bit set by other
// keys, no slot holding it (at most ENV_SCAN_MAX slots past the inline ones scanned), and becomes
// watched. Register a = the value, and the memo takes the way. Anything else (a binding object,
// the key in another slot or not servable, more levels) jumps to a field added to kalt.
static void name_weg_fuellen(JitUnit& u, uint32_t a, uint32_t s, uint32_t key, uint64_t memo, uint32_t stufen,
                             CpBuf& kalt) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, kalt, uint32_t(jcc_feld(u, cc))); };
    mov_rm(u, RAX, feld(R12, K_F_ENV));
    test_rr(u, RAX);
    nein(CC_E);
    x86::x_mov_r_imm(p, W64, R8, int64_t(val::env_key_bit(key)));
    x86::x_mov_r_imm(p, W32, R9, int64_t(stufen));
    const uint64_t schleife = pos(u);
    x86::x_test_m_imm(p, W8, m(RAX, E_KIND), 1);  // a binding object's kind
    nein(CC_NE);
    x86::rm(p, 0x85, W64, R8, m(RAX, E_KEY_BITS));  // TEST [key_bits], R8
    const uint64_t bit_gesetzt = jcc_feld(u, CC_NE);
    const uint64_t weiter = pos(u);
    stufe_weiter(u, schleife, kalt, true);
    // The key's bit is set: slot s holding it is the binding.
    flicken_hier(u, bit_gesetzt);
    CpBuf anders;
    mem::cp_init(anders);
    const NameOrt o = slot_ort(u, s, key, B_INIT | B_MAPPED, B_INIT, anders);
    mov_rm(u, RSI, m(o.basis, o.wert));
    speichere(u, a, RSI);
    x86::x_mov_r_imm(p, W64, RDI, int64_t(memo));
    mov_rm(u, R9, feld(R12, K_F_ENV));
    mov_mr(u, m(RDI, NM_VON), R9);
    name_stempel(u, R9, R11);
    mov_mr(u, m(RDI, NM_STEMPEL), R9);
    mov_mr(u, m(RDI, NM_HALTER), RAX);
    const uint64_t fertig = jmp_feld(u);
    // Otherwise the environment is passed when no slot holds the key.
    for (uint64_t i = 0; i < anders.len; i++) flicken_hier(u, anders.ptr[i]);
    mem::cp_free(anders);
    env_ohne_schluessel(u, key, weiter, kalt);
    flicken_hier(u, fertig);
}

// After a full walk that found the binding in RAX at slot RCX (counted past the inline slots for
// a slot from 4, as `erwartet` is), the levels passed made watched: the way memo takes it when
// RCX is the slot the memo's code reads. RDI, R9 and R11 are spent.
static void name_memo_fuellen(JitUnit& u, uint64_t memo, uint32_t erwartet) {
    Puf& p = u.code;
    x86::alu_r_imm(p, ALU_CMP, W64, RCX, int64_t(erwartet));
    const uint64_t anders = jcc_feld(u, CC_NE);
    x86::x_mov_r_imm(p, W64, RDI, int64_t(memo));
    mov_rm(u, R9, feld(R12, K_F_ENV));
    mov_mr(u, m(RDI, NM_VON), R9);
    name_stempel(u, R9, R11);
    mov_mr(u, m(RDI, NM_STEMPEL), R9);
    mov_mr(u, m(RDI, NM_HALTER), RAX);
    flicken_hier(u, anders);
}

// A name read keeps inline only the hit its cache slot showed when the code was made: a global
// object's property (kind 1) stamped at the current epoch, a top-level lexical binding (kind 2)
// at its fixed slot of the global environment, either read from up to NAME_TIEFE_INLINE levels in
// (global_innen_lesen, global_lex_innen_lesen), or a binding of an environment at most
// NAME_TIEFE_INLINE levels out (kind 3) at the slot the cache showed: in the site's own
// environment directly, else through the site's way memo, which a walk from the present
// environment refills (name_weg_fuellen) whatever depth the cache shows now; without a memo the
// depth unrolled, every level passed as tiefe_gehen passes it but without the skip memo. Every
// other case calls the unit's shared routine with the site in R8-R11; its refusal is the site's
// guard.
// The top-level form of a global read (kind 1, or kind 2 at lex_slot when that is not
// NAME_KEIN_SLOT), RAX the site's environment, which is the global one: register a = the value;
// anything else jumps to a field added to `kalt`.
// With a memo, kind 1 reads the memo's cell, a miss jumping to a field added to `zelle` (R8D the
// present odd stamp there, RDI the memo unless zelle_direkt: the cold block loads it then).
static void name_oben(JitUnit& u, uint32_t a, uint32_t slot, uint32_t key, uint32_t art, uint32_t lex_slot, CpBuf& kalt,
                      uint64_t memo, CpBuf& zelle, uint64_t* lesen) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, kalt, uint32_t(jcc_feld(u, cc))); };
    if (lex_slot == NAME_KEIN_SLOT && art == 1 && memo != 0) {
        liste_an(u, zelle, uint32_t(zelle_lesen(u, a, memo, lesen)));
        return;
    }
    if (lex_slot != NAME_KEIN_SLOT) {
        const NameOrt o = slot_ort(u, lex_slot, key, B_INIT | B_MAPPED, B_INIT, kalt);
        mov_rm(u, RAX, m(o.basis, o.wert));
    } else if (art == 1) {
        ic_basis(u);
        mov32_rm(u, R8, fest_mem(u, k(K_EPOCHE) + val::GLOB_EPOCH_ODD, R8));
        x86::rm(p, 0x39, W32, R8, m(RDX, ic_off(slot, 3)));  // CMP [word 3], R8D
        nein(CC_NE);
        mov_rm(u, RSI, feld(R13, K_R_GLOBAL));
        cmp_mr(u, m(RDX, ic_off(slot, 0)), RSI);
        nein(CC_NE);
        mov_rm(u, RSI, m(RDX, ic_off(slot, 4)));
        mov_rm(u, RAX, m(RSI, P_VALUE));
    } else {
        ic_basis(u);
        mov32_rm(u, R8, fest_mem(u, k(K_EPOCHE) + val::GLOB_EPOCH_EVEN, R8));
        x86::rm(p, 0x39, W32, R8, m(RDX, ic_off(slot, 3)));
        nein(CC_NE);
        mov32_rm(u, RCX, m(RDX, ic_off(slot, 4)));
        x86::alu_r_imm(p, ALU_CMP, W64, RCX, 4);
        nein(CC_AE);
        mov_rm(u, RAX, mi(RAX, RCX, E_VAL0));
    }
    // RAX holds register a for the next instruction.
    speichere(u, a, RAX);
}

// The unit's shared name-read routine for register a: its refusal is a guard.
static void name_ruf(JitUnit& u, uint32_t a, uint32_t key, uint32_t slot) {
    Puf& p = u.code;
    x86::x_lea(p, W64, R8, reg_mem(a));
    x86::x_mov_r_imm(p, W32, R9, int64_t(key));
    x86::x_mov_r_imm(p, W32, R10, int64_t(slot));
    x86::x_mov_r_imm(p, W32, R11, int64_t(uint32_t(u.akt)));
    routine_rufen(u, u.name_rufe);
    x86::x_test_rr(p, W32, RAX, RAX);
    wache(u, CC_E);
}

void g_ldname(JitUnit& u, uint32_t a, uint32_t slot, uint32_t key) {
    if (k(K_NAME_LESEN) == 0 || k(K_EPOCHE) == 0) {
        name_voll(u, a, slot, key);
        return;
    }
    Puf& p = u.code;
    const uint32_t w7 = ic_jetzt(u, slot, 7), art = w7 & 0xFF;
    CpBuf kalt;
    mem::cp_init(kalt);
    auto nein = [&](uint32_t cc) { liste_an(u, kalt, uint32_t(jcc_feld(u, cc))); };
    uint64_t ende = 0;
    const uint32_t tiefe = w7 >> 8;
    const bool oertlich = art == 3 && tiefe <= NAME_TIEFE_INLINE && tiefe <= interp::NAME_DEPTH_LIMIT;
    // A top-level lexical binding (kind 2) is read at the global environment's slot the cache showed:
    // bindings never leave an environment, so the slot holding the key initialised is the binding
    // whatever the cache holds since.
    const uint32_t lex_slot = art == 2 ? ic_jetzt(u, slot, 4) : NAME_KEIN_SLOT;
    const bool lex = art == 2 && lex_slot < 0x10000;
    const bool global_innen = (art == 1 || lex) && tiefe != 0 && tiefe <= NAME_TIEFE_INLINE &&
                              tiefe <= interp::NAME_DEPTH_LIMIT && u.global_innen < GLOBAL_INNEN_MAX &&
                              !bit_gekreuzt(u, slot);
    // A global read whose way out key bits do not pass (or deeper than the inline walk) goes
    // through the site's way memo.
    const bool global_weg = (art == 1 || lex) && tiefe != 0 && !global_innen && tiefe <= interp::NAME_DEPTH_LIMIT &&
                            u.global_innen < GLOBAL_INNEN_MAX && u.namen_block != 0 &&
                            u.namen_benutzt < u.namen_zahl;
    if (global_innen || global_weg) u.global_innen++;
    const uint64_t global_memo = global_weg ? u.namen_block + NAMEN_BYTES * u.namen_benutzt++ : 0;
    if (global_memo != 0) {
        // No environment: the memo is empty.
        *reinterpret_cast<uint64_t*>(global_memo) = 1;
        *reinterpret_cast<uint64_t*>(global_memo + NM_START) = 1;
    }
    // A global object's property read through the memo's cell (the way memo's entry when there is
    // one): its Prop copied from the cache slot under the slot's epoch stamp.
    uint64_t zell_memo = 0;
    if (art == 1 && !lex) {
        if (global_memo != 0) zell_memo = global_memo;
        else if (u.namen_block != 0 && u.namen_benutzt < u.namen_zahl)
            zell_memo = u.namen_block + NAMEN_BYTES * u.namen_benutzt++;
    }
    if (zell_memo != 0) *reinterpret_cast<uint32_t*>(zell_memo + NM_ZSTEMPEL) = 0;  // no stamp: the cell is empty
    CpBuf zelle;
    mem::cp_init(zelle);
    uint64_t zelle_lesen_bei = 0;
    // The binding's slot when the code is made (from 0; NAME_KEIN_SLOT when none was cached).
    const uint32_t w6 = ic_jetzt(u, slot, 6);
    const uint32_t fest_slot = oertlich && w6 != 0 ? w6 - 1 : NAME_KEIN_SLOT;
    uint64_t ende_memo = 0, memo = 0, ende_treffer = 0, ende_weg = 0;
    const bool fest = oertlich && fest_slot != NAME_KEIN_SLOT && fest_slot < 0x10000;
    bool weg_kalt = false;
    if (fest && tiefe == 0 && u.namen_block != 0 && u.namen_benutzt < u.namen_zahl) {
        // The site's own environment: its slot holding the key initialised is the binding, the
        // hit falling through to the end. The same code run where a call made an environment of
        // its own finds the binding further out, through the way memo, in a cold block.
        CpBuf fern;
        mem::cp_init(fern);
        name_direkt(u, a, fest_slot, key, fern);
        const uint64_t nr = u.namen_benutzt++;
        *reinterpret_cast<uint64_t*>(u.namen_block + NAMEN_BYTES * nr) = 1;  // no environment: the memo is empty
        const uint32_t werte[KALT_WERTE] = {a, key, slot, fest_slot, uint32_t(nr)};
        kalt_merken(u, KALT_NAME_WEG, fern.ptr, fern.len, werte);
        mem::cp_free(fern);
        weg_kalt = true;
    } else if (fest && tiefe == 0) {
        // The site's own environment: its slot holding the key initialised is the binding.
        name_direkt(u, a, fest_slot, key, kalt);
        ende_memo = jmp_feld(u);
    } else if (fest && u.namen_block != 0 && u.namen_benutzt < u.namen_zahl) {
        memo = u.namen_block + NAMEN_BYTES * u.namen_benutzt++;
    }
    if (memo != 0) {
        // The memo is keyed to the site's present environment, the refill walks from there: a
        // call that made an environment of its own and one that did not both keep hitting.
        *reinterpret_cast<uint64_t*>(memo) = 1;  // no environment: the memo is empty
        CpBuf voll;
        mem::cp_init(voll);
        name_memo_lesen(u, a, fest_slot, memo, voll);
        ende_treffer = jmp_feld(u);
        for (uint64_t i = 0; i < voll.len; i++) flicken_hier(u, voll.ptr[i]);
        mem::cp_free(voll);
        const uint32_t stufen = tiefe + 1 > NAME_WEG_STUFEN ? tiefe + 1 : NAME_WEG_STUFEN;
        // The last form: it falls through.
        name_weg_fuellen(u, a, fest_slot, key, memo, stufen, kalt);
    }
    if (art == 1 || art == 2 || (oertlich && memo == 0 && !weg_kalt)) {
        mov_rm(u, RAX, feld(R12, K_F_ENV));
        x86::rm(p, 0x3B, W64, RAX, globale_umgebung());
    }
    if (art == 1 || art == 2) {
        // A site filled from inside a function may run at the global environment itself (a
        // function without an environment of its own), which the top-level form serves.
        uint64_t innen = 0;
        if (global_innen || global_weg) innen = jcc_feld(u, CC_NE);
        else nein(CC_NE);
        name_oben(u, a, slot, key, art, lex ? lex_slot : NAME_KEIN_SLOT, kalt, zell_memo, zelle, &zelle_lesen_bei);
        if ((global_innen || global_weg) && !u.geteilt) {
            // The same read from inside a function with an environment of its own, out of line:
            // a site runs one of the two forms nearly always.
            const uint64_t memo = global_weg ? global_memo : zell_memo;
            const uint32_t m_nr = memo != 0 ? uint32_t((memo - u.namen_block) / NAMEN_BYTES) + 1 : 0;
            const uint32_t iwerte[KALT_WERTE] = {a, key, slot, w7, lex ? lex_slot : NAME_KEIN_SLOT,
                                                 m_nr | (global_weg ? 0x80000000u : 0)};
            const uint32_t feld = uint32_t(innen);
            kalt_merken(u, KALT_NAME_INNEN, &feld, 1, iwerte);
        } else if (global_innen || global_weg) {
            // The same read from inside a function with an environment of its own, the last form.
            ende = jmp_feld(u);
            flicken_hier(u, innen);
            if (global_weg) global_weg_lesen(u, a, slot, key, lex ? lex_slot : NAME_KEIN_SLOT, global_memo, kalt);
            else if (lex) global_lex_innen_lesen(u, a, lex_slot, key, tiefe, kalt);
            else global_innen_lesen(u, a, slot, key, w7, tiefe, zell_memo, kalt);
        }
    } else if (oertlich && memo == 0 && !weg_kalt) {
        nein(CC_E);
        test_rr(u, RAX);
        nein(CC_E);
        ic_basis(u);
        x86::alu_m_imm(p, ALU_CMP, W32, m(RDX, ic_off(slot, 7)), int64_t(w7));
        nein(CC_NE);
        umgebungen_hinaus(u, key, tiefe, kalt);
        mov32_rm(u, RCX, m(RDX, ic_off(slot, 6)));
        x86::alu_r_imm(p, ALU_SUB, W64, RCX, 1);
        x86::alu_r_imm(p, ALU_CMP, W64, RCX, 4);
        if (ic_jetzt(u, slot, 6) > 4) {
            // The binding's slot lay past the inline ones when the code was made.
            nein(CC_B);
            name_art3_weit(u, key, B_INIT | B_MAPPED, B_INIT, kalt);
            mehr_index(u, ME_VAL, RDX, kalt);
            mov_rr(u, RAX, RDX);
            speichere(u, a, RAX);
        } else {
            nein(CC_AE);
            if (!inline_schluessel_reicht(key)) {
                x86::rm(p, 0x3B, W64, RCX, m(RAX, E_INLINE_N));
                nein(CC_AE);
            }
            schluessel_cmp(u, mi(RAX, RCX, E_KEY0), key);
            nein(CC_NE);
            mov_rm(u, RSI, mi(RAX, RCX, E_FLAGS0));
            x86::alu_r_imm(p, ALU_AND, W32, RSI, int64_t(B_INIT | B_MAPPED));
            x86::alu_r_imm(p, ALU_CMP, W32, RSI, int64_t(B_INIT));
            nein(CC_NE);
            name_wert_rax(u, a, mi(RAX, RCX, E_VAL0));
        }
    }
    if (ende != 0) flicken_hier(u, ende);
    if (ende_memo != 0) flicken_hier(u, ende_memo);
    if (ende_treffer != 0) flicken_hier(u, ende_treffer);
    if (ende_weg != 0) flicken_hier(u, ende_weg);
    const bool form = art == 1 || art == 2 || oertlich;
    if (!form) {
        // Nothing the code can read itself: the routine is the access.
        for (uint64_t i = 0; i < kalt.len; i++) flicken_hier(u, kalt.ptr[i]);
        kalt.len = 0;
        name_ruf(u, a, key, slot);
    }
    if (zelle.len != 0) {
        // One cold block: the cell's refill first (the fields of zelle), the routine behind it
        // (the rest).
        const uint32_t n_zelle = uint32_t(zelle.len);
        for (uint64_t i = 0; i < kalt.len; i++) liste_an(u, zelle, kalt.ptr[i]);
        const uint32_t ohne_rdi = zell_memo != 0 && zelle_direkt(u, zell_memo) ? uint32_t(zell_memo - u.namen_block) + 1 : 0;
        const uint32_t zwerte[KALT_WERTE] = {a, key, slot, n_zelle, uint32_t(zelle_lesen_bei), ohne_rdi};
        kalt_merken(u, KALT_NAME_ZELLE, zelle.ptr, zelle.len, zwerte);
    } else if (kalt.len != 0) {
        const uint32_t werte[KALT_WERTE] = {a, key, slot, 0, 0};
        kalt_merken(u, KALT_NAME_RUF, kalt.ptr, kalt.len, werte);
    }
    mem::cp_free(kalt);
    mem::cp_free(zelle);
}

static_assert((bc::SKIP_MEMO_SIZE & (bc::SKIP_MEMO_SIZE - 1)) == 0, "the routine masks the memo index");

// The cell refill of global reads: called with RDI the site's memo, R8D the present odd epoch
// stamp and R10D the offset of the site's cache slot in the cache words; the memo takes the slot's
// Prop and the stamp when the slot's epoch path holds (the flags equal), else nothing changes
// (the flags not equal). RDX and RSI are spent.
void zell_routine(JitUnit& u) {
    Puf& p = u.code;
    const uint64_t anfang = pos(u);
    for (uint64_t i = 0; i < u.zell_rufe.len; i++) flicken(u, u.zell_rufe.ptr[i], anfang);
    ic_basis(u);
    x86::alu_rr(p, ALU_ADD, W64, RDX, R10);
    uint64_t nein1 = 0, nein2 = 0;
    epoche_prop(u, 1, true, &nein1, &nein2);
    flicken_hier(u, nein1);
    flicken_hier(u, nein2);
    x86::x_ret(p);
}

// A shared routine's return with R 1 (a hit) or 0 (the site's guard or slow path), its frame
// dropped.
void routine_zurueck(JitUnit& u, uint32_t r, bool treffer) {
    Puf& p = u.code;
    if (treffer) x86::x_mov_r_imm(p, W32, r, 1);
    else x86::alu_rr(p, ALU_XOR, W32, r, r);
    x86::alu_r_imm(p, ALU_ADD, W64, RSP, G_RAHMEN);
    x86::x_ret(p);
}

// The guards a routine added since the mark wachen jump here.
void wachen_hier(JitUnit& u, uint64_t wachen) {
    for (uint64_t i = wachen; i < u.wachen.len; i++) flicken_hier(u, u.wachen.ptr[i]);
    u.wachen.len = wachen;
}

// The property key bit of R9D as prop_key_bit makes it, bit ((key >> 1) * PROP_KEY_MIX) >> 27
// in 32 bits, into the frame's G_BIT, and its own bit as prop_own_bit makes it into G_EIGEN (RCX
// and RDX used).
void schluessel_bit(JitUnit& u) {
    Puf& p = u.code;
    x86::x_mov_rr(p, W32, RCX, R9);
    x86::shift_r_imm(p, EXT_SHR, W32, RCX, 1);
    x86::x_mov_r_imm(p, W32, RDX, int64_t(val::PROP_KEY_MIX));
    x86::x_imul_rr(p, W32, RCX, RDX);
    // The product waits in G_BIT while the own bit, from its bits 22-26 (a 32-bit shift takes
    // the count's low five bits), goes into G_EIGEN.
    x86::rm(p, 0x89, W32, RCX, m(RSP, G_BIT));
    x86::shift_r_imm(p, EXT_SHR, W32, RCX, 22);
    x86::x_mov_r_imm(p, W32, RDX, 1);
    x86::x_shl_cl(p, W32, RDX);
    x86::rm(p, 0x89, W32, RDX, m(RSP, G_EIGEN));
    mov32_rm(u, RCX, m(RSP, G_BIT));
    x86::shift_r_imm(p, EXT_SHR, W32, RCX, 27);
    x86::x_mov_r_imm(p, W32, RDX, 1);
    x86::x_shl_cl(p, W32, RDX);
    x86::rm(p, 0x89, W32, RDX, m(RSP, G_BIT));
}

// The shared name-read routine of a unit: called by a site with R8 its destination's address, R9D
// the key, R10D the cache slot and R11D the position; answers EAX 1 with the value stored, or 0
// for the site's slow path. The site's words are kept in its frame (G_*) with the slot's offset
// in the cache words; a walk outward works out the key's environment bit and the memo entry.
void name_routine(JitUnit& u) {
    Puf& p = u.code;
    const uint64_t anfang = pos(u);
    for (uint64_t i = 0; i < u.name_rufe.len; i++) flicken(u, u.name_rufe.ptr[i], anfang);
    bib_merken(u, BIB_NAME, anfang);
    x86::alu_r_imm(p, ALU_SUB, W64, RSP, G_RAHMEN);
    mov_mr(u, m(RSP, G_KEY), R9);
    mov_mr(u, m(RSP, G_SLOT), R10);
    mov_mr(u, m(RSP, G_POS), R11);
    mov_mr(u, m(RSP, G_AUS), R8);
    x86::x_lea(p, W64, RAX, m(R10, -1));
    x86::shift_r_imm(p, EXT_SHL, W64, RAX, 5);
    mov_mr(u, m(RSP, G_IC), RAX);
    const uint64_t wachen = u.wachen.len;
    u.geteilt = 1;
    name_voll(u, 0, 1, 0);
    u.geteilt = 0;
    routine_zurueck(u, RAX, true);
    wachen_hier(u, wachen);
    routine_zurueck(u, RAX, false);
}

// The shared property routines of a unit. The prototype walk (proto_treffer for the slot and key
// a site hands over, see g_getp) and, as a second entry before it, the own entry the slot's platz
// names, else that walk (for length sites on other objects), and a third entry, the walk that
// fills a site's memo (R8 its entries): RAX the receiver (objekt_kopf done), R9D the key, R10D
// the slot, R11 the key's home-slot mix; EDX 1 and RCX the value, or EDX 0 for the site's guard.
void proto_routine(JitUnit& u) {
    Puf& p = u.code;
    auto rahmen = [&] {
        x86::alu_r_imm(p, ALU_SUB, W64, RSP, G_RAHMEN);
        mov_mr(u, m(RSP, G_KEY), R9);
        mov_mr(u, m(RSP, G_SLOT), R10);
        mov_mr(u, m(RSP, G_MIX), R11);
        x86::x_lea(p, W64, RCX, m(R10, -1));
        x86::shift_r_imm(p, EXT_SHL, W64, RCX, 5);
        mov_mr(u, m(RSP, G_IC), RCX);
        schluessel_bit(u);
    };
    const uint64_t wachen = u.wachen.len;
    u.geteilt = 1;
    uint64_t zum_gang = 0, ende = 0;
    {
        // Emitted even when this unit has no own-entry site: the routine serves later units too.
        const uint64_t eigen = pos(u);
        for (uint64_t i = 0; i < u.eigen_rufe.len; i++) flicken(u, u.eigen_rufe.ptr[i], eigen);
        bib_merken(u, BIB_EIGEN, eigen);
        rahmen();
        // The own entry at the slot's platz, a data property holding the key.
        ic_basis(u);
        mov32_rm(u, RDX, m(RDX, ic_off(1, 6)));
        x86::x_test_rr(p, W32, RDX, RDX);
        zum_gang = jcc_feld(u, CC_E);
        x86::alu_r_imm(p, ALU_SUB, W64, RDX, 1);
        mov_rm(u, RCX, m(RAX, O_PROPS));
        test_rr(u, RCX);
        wache(u, CC_E);
        x86::rm(p, 0x3B, W32, RDX, m(RCX, M_CAP));  // CMP EDX, [RCX + cap]
        wache(u, CC_AE);
        x86::shift_r_imm(p, EXT_SHL, W64, RDX, 5);
        x86::x_lea(p, W64, RCX, mem_index(RCX, RDX, 1, M_SLOTS));
        mov_rm(u, RDX, m(RSP, G_KEY));
        cmp_mr(u, m(RCX, 0), RDX);
        wache(u, CC_NE);
        x86::x_test_m_imm(p, W8, m(RCX, 8 + P_ATTRS), int64_t(val::ATTR_ACCESSOR));
        wache(u, CC_NE);
        mov_rm(u, RCX, m(RCX, 8 + P_VALUE));
        ende = jmp_feld(u);
    }
    const uint64_t anfang = pos(u);
    for (uint64_t i = 0; i < u.proto_rufe.len; i++) flicken(u, u.proto_rufe.ptr[i], anfang);
    bib_merken(u, BIB_PROTO, anfang);
    rahmen();
    if (zum_gang != 0) flicken_hier(u, zum_gang);
    proto_treffer(u, 0, 0, 1);
    u.geteilt = 0;
    if (ende != 0) flicken_hier(u, ende);
    routine_zurueck(u, RDX, true);
    wachen_hier(u, wachen);
    routine_zurueck(u, RDX, false);
    // The walk of a site with a memo (R8 its entries), which it fills: the prototypes passed
    // become watched. The class test of the prototypes is the wide one, as no "length" site
    // comes here.
    const uint64_t merk_anfang = pos(u);
    for (uint64_t i = 0; i < u.proto_merk_rufe.len; i++) flicken(u, u.proto_merk_rufe.ptr[i], merk_anfang);
    bib_merken(u, BIB_PROTO_MERK, merk_anfang);
    u.geteilt = 1;
    rahmen();
    mov_mr(u, m(RSP, G_MERK), R8);
    mov_mr(u, m(RSP, G_EMPF), RAX);
    proto_treffer(u, 0, 0, 1, MERK_RAHMEN);
    u.geteilt = 0;
    routine_zurueck(u, RDX, true);
    wachen_hier(u, wachen);
    routine_zurueck(u, RDX, false);
}

// The shared add of zweit_setp's stubs: anfuegen_inline for the site handed over (see zweit_setp,
// R10 the offset of its slot's words); EDX 1 with the key added and the value stored, or EDX 0
// with nothing changed.
void anfuegen_routine(JitUnit& u) {
    Puf& p = u.code;
    const uint64_t anfang = pos(u);
    for (uint64_t i = 0; i < u.anfuegen_rufe.len; i++) flicken(u, u.anfuegen_rufe.ptr[i], anfang);
    bib_merken(u, BIB_ANFUEGEN, anfang);
    x86::alu_r_imm(p, ALU_SUB, W64, RSP, G_RAHMEN);
    mov_mr(u, m(RSP, G_KEY), R9);
    mov_mr(u, m(RSP, G_IC), R10);
    mov_mr(u, m(RSP, G_MIX), R11);
    mov_mr(u, m(RSP, G_AUS), R8);
    mov_mr(u, m(RSP, G_BIT), RDX);
    mov_mr(u, m(RSP, G_WEGE), RCX);
    CpBuf fehl;
    mem::cp_init(fehl);
    u.geteilt = 1;
    anfuegen_inline(u, 0, 0, 0, 1, fehl);
    u.geteilt = 0;
    routine_zurueck(u, RDX, true);
    for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
    mem::cp_free(fehl);
    routine_zurueck(u, RDX, false);
}

// The shared routine of zweit_getp's stubs whose memo entry held no hit of their own when the
// code was made: merk_treffer for the site handed over (RAX the object, R8 the memo entry, R9D
// the key, R10 the position and the slot above it, R11 the key's home-slot mix, RDI the site's
// way), first through the way, whose memo hit fills the way, and when that misses,
// the own-probe routine (R10D the slot). EDX 1 and RCX the value, or EDX 0. A hit needs no
// frame: the site's words stay in R8 to R11.
void merk_routine(JitUnit& u) {
    Puf& p = u.code;
    const uint64_t anfang = pos(u);
    for (uint64_t i = 0; i < u.merk_rufe.len; i++) flicken(u, u.merk_rufe.ptr[i], anfang);
    bib_merken(u, BIB_MERK, anfang);
    const interp::JitMerkPlan mp = interp::jit_merk_plan(nullptr, 0);
    CpBuf weg_ja, fehl;
    mem::cp_init(weg_ja);
    mem::cp_init(fehl);
    u.geteilt = 1;
    merk_treffer(u, 0, 0, 0, fehl, &weg_ja);
    u.geteilt = 0;
    weg_fuellen(u, mp);
    for (uint64_t i = 0; i < weg_ja.len; i++) flicken_hier(u, weg_ja.ptr[i]);
    mem::cp_free(weg_ja);
    x86::x_mov_r_imm(p, W32, RDX, 1);
    x86::x_ret(p);
    for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
    mem::cp_free(fehl);
    x86::x_shr_r_imm(p, W64, R10, 32);
    const uint8_t sprung[5] = {0xE9, 0, 0, 0, 0};
    x86::puf_bytes(p, sprung, 5);
    liste_an(u, u.sonde_rufe, uint32_t(pos(u) - 4));
}

// The probe of schluessel_fehlt_ruf past the keys_seen test, as schluessel_fehlt makes it.
void fehlt_routine(JitUnit& u) {
    Puf& p = u.code;
    const uint64_t anfang = pos(u);
    for (uint64_t i = 0; i < u.fehlt_rufe.len; i++) flicken(u, u.fehlt_rufe.ptr[i], anfang);
    bib_merken(u, BIB_FEHLT, anfang);
    CpBuf da, fehlt;
    mem::cp_init(da);
    mem::cp_init(fehlt);
    mov32_rm(u, R9, m(R8, M_CAP));
    for (uint32_t j = 0; j < 2; j++) {
        x86::alu_r_imm(p, ALU_CMP, W32, R9, int64_t(SONDE_KLEIN[j]));
        const uint64_t anders = jcc_feld(u, CC_NE);
        for (uint32_t i = 0; i < SONDE_KLEIN[j]; i++) {
            cmp_mr(u, m(R8, M_SLOTS + int32_t(32 * i)), RSI);
            liste_an(u, da, uint32_t(jcc_feld(u, CC_E)));
        }
        liste_an(u, fehlt, uint32_t(jmp_feld(u)));
        flicken_hier(u, anders);
    }
    test_rr(u, R9);
    liste_an(u, fehlt, uint32_t(jcc_feld(u, CC_E)));
    mov_rr(u, RDI, R9);
    x86::alu_r_imm(p, ALU_SUB, W64, R9, 1);
    x86::alu_rr(p, ALU_AND, W64, R11, R9);
    const uint64_t probe = pos(u);
    mov_rr(u, RDX, R11);
    x86::shift_r_imm(p, EXT_SHL, W64, RDX, 5);
    mov_rm(u, RDX, mem_index(R8, RDX, 1, M_SLOTS));
    cmp_rr(u, RDX, RSI);
    liste_an(u, da, uint32_t(jcc_feld(u, CC_E)));
    test_rr(u, RDX);
    liste_an(u, fehlt, uint32_t(jcc_feld(u, CC_E)));
    sonde_weiter(u, probe);
    // Every slot passed without the key (a small table may be full): it is absent.
    for (uint64_t i = 0; i < fehlt.len; i++) flicken_hier(u, fehlt.ptr[i]);
    mem::cp_free(fehlt);
    x86::x_mov_r_imm(p, W32, RDX, 1);
    x86::x_ret(p);
    for (uint64_t i = 0; i < da.len; i++) flicken_hier(u, da.ptr[i]);
    mem::cp_free(da);
    x86::alu_rr(p, ALU_XOR, W32, RDX, RDX);
    x86::x_ret(p);
}

// The shared own-probe routine of a unit (zweit_getp's first try): an own data property of an
// ordinary object or a function wherever its table holds the key, found by the key's probe, so
// that a site whose receivers come in several layouts reads without the helper. The entry found
// becomes the platz of the site's slot, as the executor's fill makes it, so that the main path
// hits while the receivers keep that layout. RAX the receiver (kept), R9D the key, R10D the slot
// (0 none), R11 the key's home-slot mix; EDX 1 and RCX the value, or EDX 0.
void sonde_routine(JitUnit& u) {
    Puf& p = u.code;
    const uint64_t anfang = pos(u);
    for (uint64_t i = 0; i < u.sonde_rufe.len; i++) flicken(u, u.sonde_rufe.ptr[i], anfang);
    bib_merken(u, BIB_SONDE, anfang);
    x86::alu_r_imm(p, ALU_SUB, W64, RSP, G_RAHMEN);
    mov_mr(u, m(RSP, G_KEY), R9);
    mov_mr(u, m(RSP, G_SLOT), R10);
    mov_mr(u, m(RSP, G_MIX), R11);
    CpBuf fehl;
    mem::cp_init(fehl);
    auto nein = [&](uint32_t cc) { liste_an(u, fehl, uint32_t(jcc_feld(u, cc))); };
    rax_objekt(u, nein);
    klasse_eigen_testen(u);
    nein(CC_NE);
    schluessel_bit(u);
    mov_rm(u, RSI, m(RSP, G_KEY));
    u.geteilt = 1;
    schluessel_finden(u, RAX, RSI, 0, fehl);
    u.geteilt = 0;
    x86::x_test_m_imm(p, W8, m(RCX, P_ATTRS), int64_t(val::ATTR_ACCESSOR));
    nein(CC_NE);
    // R11 the entry's index: slot n's platz word lies at (n - 1) * 32 + 24 in the cache words.
    mov_rm(u, R10, m(RSP, G_SLOT));
    test_rr(u, R10);
    const uint64_t ohne_slot = jcc_feld(u, CC_E);
    x86::alu_r_imm(p, ALU_ADD, W32, R11, 1);
    mov_rm(u, RDX, bc_zustand());
    mov_rm(u, RDX, feld(RDX, K_BC_IC));
    x86::shift_r_imm(p, EXT_SHL, W64, R10, 5);
    static_assert(bc::IC_WORDS == 8, "a slot is 32 bytes of cache words");
    x86::rm(p, 0x89, W32, R11, mem_index(RDX, R10, 1, ic_off(1, 6) - 32));
    flicken_hier(u, ohne_slot);
    mov_rm(u, RCX, m(RCX, P_VALUE));
    routine_zurueck(u, RDX, true);
    for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
    mem::cp_free(fehl);
    routine_zurueck(u, RDX, false);
}

// The shared typed-array length routine of a unit: RAX a typed array, kept; EDX 1 and RCX its
// length, or EDX 0 for the site's guard. The kind's record first (ta_laenge), then, when it does
// not hold, helper-table entry 47 proves the chain afresh and records it. Sites with the record
// inline enter it only on their misses.
void ta_routine(JitUnit& u) {
    Puf& p = u.code;
    const uint64_t anfang = pos(u);
    for (uint64_t i = 0; i < u.ta_rufe.len; i++) flicken(u, u.ta_rufe.ptr[i], anfang);
    bib_merken(u, BIB_TA, anfang);
    x86::x_push_r(p, RAX);  // kept across the helper, and aligns the stack for it
    const uint64_t wachen = u.wachen.len;
    CpBuf fehl;
    mem::cp_init(fehl);
    ta_laenge(u, fehl);
    x86::x_pop_r(p, RAX);
    x86::x_mov_r_imm(p, W32, RDX, 1);
    x86::x_ret(p);
    for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
    mem::cp_free(fehl);
    mov_rr(u, RDI, RAX);
    x86::x_mov_r_imm(p, W64, RSI, int64_t(reinterpret_cast<uint64_t>(u.st->ta_beweis)));
    x86::x_lea(p, W64, RSI, mem_index(RSI, RDX, 8, 0));  // RDX the record's index
    ruf_eintrag(u, K_TA_LAENGE);
    mov_rr(u, RDX, RAX);
    x86::x_pop_r(p, RAX);
    mov_rm(u, RCX, m(RAX, O_LENGTH));
    x86::x_ret(p);
    wachen_hier(u, wachen);
    x86::x_pop_r(p, RAX);
    x86::alu_rr(p, ALU_XOR, W32, RDX, RDX);
    x86::x_ret(p);
}

// Register b into slot s of the site's own environment, the slot mutable, initialised and not
// mapped to an arguments object; anything else jumps to a field added to fehl.
static void name_direkt_setzen(JitUnit& u, uint32_t b, uint32_t s, uint32_t key, CpBuf& fehl) {
    const NameOrt o = name_direkt_ort(u, s, key, B_INIT | B_MUT | B_MAPPED, B_INIT | B_MUT, fehl);
    lade(u, RDX, b);
    x86::x_lea(u.code, W64, RSI, m(o.basis, o.wert));
    wort_setzen(u, RSI, 0, RDX, [&] {
        mov_rr(u, RDI, RAX);
        x86::x_mov_r_imm(u.code, W32, RSI, int64_t(s));
        ruf_eintrag(u, K_ENV_SETZEN);
    });
}

// Register b into slot s of the environment the site's way memo holds, when the memo was proved
// from the site's present environment under the present stamp; the slot's flags are tested each
// time (dead zone, const, mapped parameter). Misses jump to fields added to fehl.
static void name_memo_setzen(JitUnit& u, uint32_t b, uint32_t s, uint64_t memo, CpBuf& fehl) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, fehl, uint32_t(jcc_feld(u, cc))); };
    name_memo_halter(u, memo, fehl);
    uint32_t basis = RAX;
    int32_t flags = E_FLAGS0 + int32_t(8 * s), wert = E_VAL0 + int32_t(8 * s);
    if (s >= 4) {
        mov_rm(u, RDI, m(RAX, E_MORE));
        basis = RDI;
        flags = int32_t(8 * (val::ENV_MORE_WORDS * (s - 4) + ME_FLAGS));
        wert = int32_t(8 * (val::ENV_MORE_WORDS * (s - 4) + ME_VAL));
    }
    mov_rm(u, RSI, m(basis, flags));
    x86::alu_r_imm(p, ALU_AND, W32, RSI, int64_t(B_INIT | B_MUT | B_MAPPED));
    x86::alu_r_imm(p, ALU_CMP, W32, RSI, int64_t(B_INIT | B_MUT));
    nein(CC_NE);
    lade(u, RDX, b);
    x86::x_lea(p, W64, RSI, m(basis, wert));
    wort_setzen(u, RSI, 0, RDX, [&] {
        mov_rr(u, RDI, RAX);
        x86::x_mov_r_imm(u.code, W32, RSI, int64_t(s));
        ruf_eintrag(u, K_ENV_SETZEN);
    });
}

// A local binding whose slot the cache showed when the code was made (kind 3) is written there
// first: in the site's own environment directly, further out through the site's way memo, which
// the walk below fills. The rest of the site as before.
void g_stname(JitUnit& u, uint32_t b, uint32_t slot, uint32_t key) {
    const uint32_t w7 = ic_jetzt(u, slot, 7), w6 = ic_jetzt(u, slot, 6);
    uint64_t ende_direkt = 0, memo = 0;
    const bool art3 = k(K_ENV_SETZEN) != 0 && (w7 & 0xFF) == 3 && w6 != 0 && w6 - 1 < 0x10000;
    if (art3 && (w7 >> 8) == 0) {
        CpBuf fehl;
        mem::cp_init(fehl);
        name_direkt_setzen(u, b, w6 - 1, key, fehl);
        ende_direkt = jmp_feld(u);
        for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
        mem::cp_free(fehl);
    } else if (art3 && (w7 >> 8) <= interp::NAME_DEPTH_LIMIT && u.namen_block != 0 &&
               u.namen_benutzt < u.namen_zahl) {
        memo = u.namen_block + NAMEN_BYTES * u.namen_benutzt++;
        *reinterpret_cast<uint64_t*>(memo) = 1;  // no environment: the memo is empty
        CpBuf fehl;
        mem::cp_init(fehl);
        name_memo_setzen(u, b, w6 - 1, memo, fehl);
        ende_direkt = jmp_feld(u);
        for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
        mem::cp_free(fehl);
    }
    mov_rm(u, RAX, feld(R12, K_F_ENV));
    x86::rm(u.code, 0x3B, W64, RAX, globale_umgebung());
    uint64_t oertlich = jcc_feld(u, CC_NE);
    // Only kind 1 has an epoch path for stores: the binding's mutability is not part of the epoch.
    uint64_t ende0 = 0;
    // A global object's property written through the memo's cell, as a read takes it.
    const uint64_t zelle = k(K_EPOCHE) != 0 && memo == 0 && !art3 && (w7 & 0xFF) == 1 && u.namen_block != 0 &&
                                   u.namen_benutzt < u.namen_zahl
                               ? u.namen_block + NAMEN_BYTES * u.namen_benutzt++
                               : 0;
    if (zelle != 0) *reinterpret_cast<uint32_t*>(zelle + NM_ZSTEMPEL) = 0;  // no stamp: the cell is empty
    if (k(K_EPOCHE) != 0) {
        uint64_t voll2 = 0, voll1 = 0, fuellen = 0, lesen = 0;
        if (zelle != 0) {
            x86::x_mov_r_imm(u.code, W64, RDI, int64_t(zelle));
            mov32_rm(u, R8, fest_mem(u, k(K_EPOCHE) + val::GLOB_EPOCH_ODD, R8));
            x86::rm(u.code, 0x39, W32, R8, m(RDI, NM_ZSTEMPEL));  // CMP [stamp], R8D
            fuellen = jcc_feld(u, CC_NE);
            lesen = pos(u);
            mov_rm(u, RSI, m(RDI, NM_ZELLE));
        } else {
            voll1 = name_epoche(u, slot, &voll2);
        }
        mov_rm(u, RDI, m(RSI, P_ATTRS));
        x86::x_test_r_imm(u.code, W32, RDI, int64_t(val::ATTR_WRITABLE));
        uint64_t voll3 = jcc_feld(u, CC_E);
        mov_rr(u, RDI, RSI);
        lade(u, RSI, b);
        prop_setzen(u);
        ende0 = jmp_feld(u);
        if (zelle != 0) {
            // The cell refilled from the slot's epoch path (R8D the stamp, RDI the memo).
            flicken_hier(u, fuellen);
            ic_basis(u);
            epoche_prop(u, slot, true, &voll1, &voll2);
            flicken(u, jmp_feld(u), lesen);
        }
        flicken_hier(u, voll1);
        flicken_hier(u, voll2);
        flicken_hier(u, voll3);
    }
    // Kind 1 in full, or kind 2: a mutable initialised binding among the global environment's
    // first four slots, as the executor's global store serves it.
    const uint64_t art1 = global_wache(u, slot, B_INIT | B_MUT | B_MAPPED, B_INIT | B_MUT, true, nullptr);
    lade(u, RDX, b);
    x86::x_lea(u.code, W64, RSI, mi(RAX, RCX, E_VAL0));
    wort_setzen(u, RSI, 0, RDX, [&] {
        mov_rr(u, RDI, RAX);
        mov_rr(u, RSI, RCX);
        ruf_eintrag(u, K_ENV_SETZEN);
    });
    uint64_t ende_art2 = jmp_feld(u);
    global_art1(u, slot, art1, val::ATTR_WRITABLE | val::ATTR_ACCESSOR, val::ATTR_WRITABLE);
    mov_rr(u, RDI, RSI);
    lade(u, RSI, b);
    prop_setzen(u);
    uint64_t ende = jmp_feld(u);
    flicken_hier(u, oertlich);
    uint64_t andere = 0, weit = 0;
    name_art3(u, slot, key, B_INIT | B_MUT | B_MAPPED, B_INIT | B_MUT, &andere, &weit, memo != 0);
    // An inline slot (RCX) of the environment in RAX.
    lade(u, RDX, b);
    x86::x_lea(u.code, W64, RSI, mi(RAX, RCX, E_VAL0));
    const uint64_t setzen = pos(u);
    if (memo != 0) name_memo_fuellen(u, memo, w6 - 1);
    wort_setzen(u, RSI, 0, RDX, [&] {
        mov_rr(u, RDI, RAX);
        mov_rr(u, RSI, RCX);
        ruf_eintrag(u, K_ENV_SETZEN);
    });
    uint64_t ende2 = jmp_feld(u);
    // A local binding from slot 4: proved by its key, its value word found in the slots record.
    flicken_hier(u, weit);
    CpBuf fehl;
    mem::cp_init(fehl);
    name_art3_weit(u, key, B_INIT | B_MUT | B_MAPPED, B_INIT | B_MUT, fehl);
    mehr_index_platz(u, ME_VAL, fehl);
    x86::alu_r_imm(u.code, ALU_ADD, W64, RCX, 4);
    lade(u, RDX, b);
    flicken(u, jmp_feld(u), setzen);
    // A global binding reached through environments further out.
    flicken_hier(u, andere);
    global_tief(u, slot, key, fehl, true, b);
    uint64_t ende3 = jmp_feld(u);
    for (uint64_t i = 0; i < fehl.len; i++) liste_an(u, u.wachen, fehl.ptr[i]);
    mem::cp_free(fehl);
    flicken_hier(u, ende);
    if (ende0 != 0) flicken_hier(u, ende0);
    flicken_hier(u, ende_art2);
    flicken_hier(u, ende2);
    flicken_hier(u, ende3);
    if (ende_direkt != 0) flicken_hier(u, ende_direkt);
}

// The value goes through RAX, so that the next instruction's read of register a is left out.
void g_ldslot(JitUnit& u, uint32_t a, uint32_t s, uint32_t key) {
    if (s >= 4) {
        weit_pruefen(u, s, key, B_INIT | B_MAPPED, B_INIT);
        mehr_fest(u, s - 4, ME_VAL, RAX);
        speichere(u, a, RAX);
        return;
    }
    slot_pruefen(u, s, key, B_INIT | B_MAPPED, B_INIT);
    mov_rm(u, RAX, m(RAX, E_VAL0 + int32_t(8 * s)));
    speichere(u, a, RAX);
}

void g_stslot(JitUnit& u, uint32_t s, uint32_t b, uint32_t key) {
    if (s >= 4) {
        weit_pruefen(u, s, key, B_INIT | B_MUT | B_MAPPED, B_INIT | B_MUT);
        mehr_platz(u, s - 4, RSI);
    } else {
        slot_pruefen(u, s, key, B_INIT | B_MUT | B_MAPPED, B_INIT | B_MUT);
        x86::x_lea(u.code, W64, RSI, m(RAX, E_VAL0 + int32_t(8 * s)));
    }
    lade(u, RDX, b);
    wort_setzen(u, RSI, 0, RDX, [&] {
        mov_rr(u, RDI, RAX);
        x86::x_mov_r_imm(u.code, W32, RSI, int64_t(s));
        ruf_eintrag(u, K_ENV_SETZEN);
    });
}

constexpr int32_t E_PARENT = int32_t(offsetof(val::Env, parent));
constexpr int32_t E_HAS_THIS = int32_t(offsetof(val::Env, has_this));
constexpr int32_t E_THIS = int32_t(offsetof(val::Env, this_val));
// Environments the inline this walk passes before it leaves the case to the executor.
constexpr int64_t THIS_TIEFE = 64;

void g_ldthis(JitUnit& u, uint32_t a, bool objekt, bool klasse) {
    if (u.this_bewiesen != 0) {
        // The entries proved the flags and an object for this; the class is this load's to prove.
        mov_rm(u, RAX, feld(R12, K_F_THIS));
        if (objekt && klasse) klasse_pruefen(u, nullptr);
        speichere(u, a, RAX);
        return;
    }
    if (u.this_art != 0) {
        // The flags' low byte as the frames that asked for the code have it (this given, their
        // strictness): equal means this given and not looked up; any other byte goes the
        // stub's way, which tests the flags in full.
        x86::alu_m_imm(u.code, ALU_CMP, W8, feld(R12, K_F_FLAGS), int64_t(u.this_art));
        wache(u, CC_NE);
    } else {
        mov_rm(u, RAX, feld(R12, K_F_FLAGS));
        x86::alu_r_imm(u.code, ALU_AND, W32, RAX, 5);
        x86::alu_r_imm(u.code, ALU_CMP, W32, RAX, 1);
        wache(u, CC_NE);
    }
    mov_rm(u, RAX, feld(R12, K_F_THIS));
    // Proved here for the accesses behind (the stub proves the executor's answer again).
    if (objekt) rax_ist_objekt(u, 256);
    if (objekt && klasse) klasse_pruefen(u, nullptr);
    speichere(u, a, RAX);
}

// The second chance of ldthis, emitted in its slow-path stub: the nearest environment's this
// binding, or the global object when none has one (the executor's this_of). The field returned
// is the jump taken when the walk passes THIS_TIEFE environments.
uint64_t zweit_this(JitUnit& u, uint32_t a, bool modus) {
    Puf& p = u.code;
    // Entered for a this the frame gave that is no object: the executor answers.
    if (modus) {
        mov_rm(u, RAX, feld(R12, K_F_FLAGS));
        x86::alu_r_imm(p, ALU_AND, W32, RAX, 5);
        x86::alu_r_imm(p, ALU_CMP, W32, RAX, 1);
        wache(u, CC_E);
    }
    mov_rm(u, RAX, feld(R12, K_F_ENV));
    x86::x_mov_r_imm(p, W32, RCX, THIS_TIEFE);
    const uint64_t schleife = pos(u);
    test_rr(u, RAX);
    uint64_t keine = jcc_feld(u, CC_E);
    mov_rm(u, RDX, m(RAX, E_HAS_THIS));
    x86::alu_r_imm(p, ALU_CMP, W64, RDX, 1);
    uint64_t gefunden = jcc_feld(u, CC_E);
    mov_rm(u, RAX, m(RAX, E_PARENT));
    x86::alu_r_imm(p, ALU_SUB, W32, RCX, 1);
    flicken(u, jcc_feld(u, CC_NE), schleife);
    uint64_t zu_tief = jmp_feld(u);
    flicken_hier(u, keine);
    mov_rm(u, RAX, feld(R13, K_R_GLOBAL));
    uint64_t ende = jmp_feld(u);
    flicken_hier(u, gefunden);
    mov_rm(u, RAX, m(RAX, E_THIS));
    flicken_hier(u, ende);
    speichere(u, a, RAX);
    return zu_tief;
}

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

// The unit's shared number routines, each emitted once when a site calls it. The boxing routine
// turns XMM0 into a value in RAX: a small integer when integral, in range and not -0, else a new
// record (RAX 0 when none can be had). An operator's routine takes its operands in RAX and RCX,
// converts both (RAX 0 unless both are numbers), computes in XMM0 and boxes as above. The append
// is g_seti's. All
// scratch registers are the routines' own; the sites call them at an aligned stack.
void zahl_routinen(JitUnit& u) {
    Puf& p = u.code;
    uint64_t anfang[ZAHL_ARTEN] = {};
    bool noetig[ZAHL_ARTEN] = {};
    // A kind an earlier unit emitted is called there.
    bool geteilt[ZAHL_ARTEN] = {};
    for (uint32_t art = 0; art < ZAHL_ARTEN; art++) geteilt[art] = u.st != nullptr && u.st->bib[BIB_ZAHL + art] != 0;
    for (uint64_t i = 0; i + 1 < u.zahl_rufe.len; i += 2) {
        const uint32_t art = u.zahl_rufe.ptr[i + 1];
        if (art < ZAHL_ARTEN && geteilt[art]) (void)bib_nutzen(u, u.zahl_rufe.ptr + i, 1, 2, BIB_ZAHL + art);
        else if (art < ZAHL_ARTEN) noetig[art] = true;
    }
    for (uint32_t art = ZAHL_ADD; art <= ZAHL_DIV; art++) if (noetig[art]) noetig[ZAHL_BOX] = true;
    // Jumps into the boxing routine with the double in XMM0.
    CpBuf zum_kasten;
    mem::cp_init(zum_kasten);
    // The append: RAX the array, RCX the index, RDX its dense storage, the value at [RSP + 8];
    // RAX non-zero when stored, 0 with nothing changed.
    if (noetig[ZAHL_ANHAENGEN]) {
        anfang[ZAHL_ANHAENGEN] = pos(u);
        const uint64_t wachen = u.wachen.len;
        anhaengen(u, m(RSP, 8));
        x86::x_ret(p);
        wachen_hier(u, wachen);
        x86::alu_rr(p, ALU_XOR, W32, RAX, RAX);
        x86::x_ret(p);
    }
    // A typed array's element read: RAX the array, RCX the index word; EDX 0 (guard), 1 (a value
    // in RAX) or 2 (a double in XMM0). Its store: the value at [RSP + 8]; RAX 1 when stored, 0
    // with nothing changed.
    // The kinds the sites leave out come first, each with its own proof of the element.
    if (noetig[ZAHL_TA_LESEN]) {
        anfang[ZAHL_TA_LESEN] = pos(u);
        const uint64_t wachen = u.wachen.len;
        ta_direkt(u, TA_INLINE, TA_DIREKT_N,
                  [&](const TaArt& art, CpBuf& fehl) { ta_direkt_lesen(u, 0, art, fehl, nullptr, nullptr); });
        ta_platz(u);
        ta_lesen(u);
        wachen_hier(u, wachen);
        x86::alu_rr(p, ALU_XOR, W32, RDX, RDX);
        x86::x_ret(p);
    }
    if (noetig[ZAHL_TA_SCHREIBEN]) {
        anfang[ZAHL_TA_SCHREIBEN] = pos(u);
        const uint64_t wachen = u.wachen.len;
        CpBuf enden;
        mem::cp_init(enden);
        ta_direkt(u, TA_INLINE, TA_DIREKT_N,
                  [&](const TaArt& art, CpBuf& fehl) { ta_direkt_schreiben(u, m(RSP, 8), art, fehl, enden); });
        ta_platz(u);
        ta_schreiben(u, m(RSP, 8));
        for (uint64_t i = 0; i < enden.len; i++) flicken_hier(u, enden.ptr[i]);
        mem::cp_free(enden);
        x86::x_mov_r_imm(p, W32, RAX, 1);
        x86::x_ret(p);
        wachen_hier(u, wachen);
        x86::alu_rr(p, ALU_XOR, W32, RAX, RAX);
        x86::x_ret(p);
    }
    if (noetig[ZAHL_STRENG]) {
        anfang[ZAHL_STRENG] = pos(u);
        gleich_routine(u, true);
    }
    if (noetig[ZAHL_LOSE]) {
        anfang[ZAHL_LOSE] = pos(u);
        gleich_routine(u, false);
    }
    static constexpr uint32_t SSE[ZAHL_ARTEN] = {0, SD_ADD, SD_SUB, SD_MUL, SD_DIV, 0, 0, 0, 0, 0};
    for (uint32_t art = ZAHL_ADD; art <= ZAHL_DIV; art++) {
        if (!noetig[art]) continue;
        anfang[art] = pos(u);
        const uint64_t wachen = u.wachen.len;
        zahl_nach_xmm(u, RAX, 0);
        zahl_nach_xmm(u, RCX, 1);
        x86::x_arith_sd(p, SSE[art], 0, 1);
        liste_an(u, zum_kasten, uint32_t(jmp_feld(u)));
        wachen_hier(u, wachen);
        x86::alu_rr(p, ALU_XOR, W32, RAX, RAX);
        x86::x_ret(p);
    }
    if (noetig[ZAHL_BOX]) {
        anfang[ZAHL_BOX] = pos(u);
        for (uint64_t i = 0; i < zum_kasten.len; i++) flicken_hier(u, zum_kasten.ptr[i]);
        const bool getrunkt = ganz_test(u);
        uint64_t b1 = jcc_feld(u, CC_NE);
        uint64_t b2 = jcc_feld(u, CC_P);
        // Integral: out of range (2^63 on and the infinities as CVTTSD2SI's 2^63) to the record.
        if (!getrunkt) x86::x_cvttsd2si(p, RAX, 0);
        test_rr(u, RAX);
        uint64_t nz = jcc_feld(u, CC_NE);
        x86::x_movq_r_x(p, RDX, 0);
        test_rr(u, RDX);
        uint64_t b3 = jcc_feld(u, CC_NE);
        flicken_hier(u, nz);
        uint64_t b4 = ausser_bereich(u, RAX, ZAHL_SKALA);
        x86::x_lea(p, W64, RAX, x86::mem_index(RAX, RAX, 1, 1));  // the tag: 2n + 1
        x86::x_ret(p);
        for (uint64_t f : {b1, b2, b3, b4}) flicken_hier(u, f);
        (void)zahl_satz_inline(u, true);
        x86::x_movq_r_x(p, RSI, 0);
        mov_rr(u, RDI, R13);
        // The bits on the stack (the return address unaligned it) give XMM0 back after the call:
        // a hand-over that boxes as well reads it behind the routine.
        x86::x_push_r(p, RSI);
        ruf_eintrag(u, K_ZAHL_BOX);
        x86::x_movsd_x_m(p, 0, m(RSP, 0));
        x86::alu_r_imm(p, ALU_ADD, W64, RSP, 8);
        x86::x_ret(p);
    } else if (zum_kasten.len != 0) {
        u.fehler = 1;  // cannot happen: every routine that boxes asked for the boxing routine
    }
    mem::cp_free(zum_kasten);
    for (uint32_t art = 0; art < ZAHL_ARTEN; art++)
        if (anfang[art] != 0) bib_merken(u, BIB_ZAHL + art, anfang[art]);
    for (uint64_t i = 0; i + 1 < u.zahl_rufe.len; i += 2) {
        const uint32_t art = u.zahl_rufe.ptr[i + 1];
        if (art < ZAHL_ARTEN && geteilt[art]) continue;
        if (art < ZAHL_ARTEN && anfang[art] != 0) flicken(u, u.zahl_rufe.ptr[i], anfang[art]);
        else u.fehler = 1;
    }
    u.zahl_rufe.len = 0;
}

uint32_t weg_naechst(const JitUnit& u, WegLauf& l, uint32_t schluessel) {
    for (; l.e + 1 < u.weg_stubs.len; l.e += 2) {
        const uint32_t k = u.weg_stubs.ptr[l.e];
        if ((k & WEG_KALT) != l.art || k < schluessel) continue;
        if (k > schluessel) return 0;
        l.e += 2;
        return u.weg_stubs.ptr[l.e - 1];
    }
    return 0;
}

bool weg_steigend(const JitUnit& u) {
    uint32_t zuletzt[2] = {0, WEG_KALT};
    for (uint64_t e = 0; e + 1 < u.weg_stubs.len; e += 2) {
        const uint32_t k = u.weg_stubs.ptr[e];
        uint32_t& z = zuletzt[(k & WEG_KALT) != 0 ? 1 : 0];
        if (k < z) return false;
        z = k;
    }
    return true;
}

void kalt_bloecke(JitUnit& u) {
    const uint64_t akt = u.akt;
    WegLauf weg = {0, WEG_KALT};
    for (uint64_t i = 0; i + 2 <= u.kalt_liste.len;) {
        const uint32_t* r = u.kalt_liste.ptr + i;
        const uint32_t art = r[0], n = r[1];
        if (i + 5 + n + KALT_WERTE > u.kalt_liste.len) break;
        // A block entered with RAX a register whose store was left out: every entry writes it
        // to the register's word first, then goes on to where it landed.
        while (const uint32_t t1 = weg_naechst(u, weg, WEG_KALT | uint32_t(i))) {
            for (uint32_t f = 0; f < n; f++) {
                if (r[2 + f] == 0) continue;
                rax_vergessen(u);
                flicken_hier(u, r[2 + f]);
                x86::rm(u.code, 0x89, W64, RAX, reg_mem(t1 - 1));
                u.kalt_liste.ptr[i + 2 + f] = uint32_t(jmp_feld(u));
            }
        }
        i += 5 + n + KALT_WERTE;
        if (n == 0) continue;
        const uint32_t* w = r + 5 + n;
        // A global read's block has two entries: its first w[3] fields the cell's refill, the
        // rest the routine.
        const uint32_t n_erst = art == KALT_NAME_ZELLE && w[3] < n     ? w[3]
                                : art == KALT_ZAHL                      ? (w[4] != 0 ? 1 : 0)
                                : art == KALT_GETP_PROTO || art == KALT_MERK_WEGE ? 0
                                                                        : n;
        rax_vergessen(u);
        for (uint32_t f = 0; f < n; f++)
            if (r[2 + f] == KALT_MARKE) u.fehler = 1;  // cannot happen: the class block came first
        if (u.fehler != 0) break;
        for (uint32_t f = 0; f < n_erst; f++) flicken_hier(u, r[2 + f]);
        rax_vergessen(u);
        const uint32_t zurueck = r[2 + n], stub = r[3 + n];
        u.akt = r[4 + n];
        // Back behind the instruction's code, RAX as a left-out load there wants it.
        auto heim = [&] {
            const uint32_t rax = rax_marke(u, zurueck);
            if (rax != 0) lade(u, RAX, rax - 1);
            flicken(u, jmp_feld(u), zurueck);
            rax_vergessen(u);
        };
        // A read that proves its receiver for later accesses: a way on but its hit proves the table
        // again (a table, of the size a later access takes) or leaves the code; the ways of a
        // receiver the class test turns away leave it.
        auto heim_lesen = [&] {
            if (beleg_kandidat(u, u.akt) == 0 || !strecke_raus(u, u.akt, u.akt + 2)) heim();
        };
        auto tafel_beweisen = [&](uint32_t b) {
            if (beleg_kandidat(u, u.akt) == 0 || !strecke_hier(u, u.akt)) {
                heim();
                return;
            }
            const uint32_t groesse = beleg_bedarf(u, u.akt);
            lade(u, RAX, b);
            mov_rm(u, RCX, m(RAX, O_PROPS));
            test_rr(u, RCX);
            const uint64_t ohne = jcc_feld(u, CC_E);
            uint64_t klein = 0;
            if (groesse != 0 && groesse - 1 >= val::PROP_MAP_FIRST) {
                x86::alu_m_imm(u.code, ALU_CMP, W32, m(RCX, M_CAP), int64_t(groesse - 1));
                klein = jcc_feld(u, CC_BE);
            }
            heim();
            flicken_hier(u, ohne);
            if (klein != 0) flicken_hier(u, klein);
            if (!strecke_raus(u, u.akt, u.akt + 2)) heim();
        };
        if (art == KALT_GETP_SONDE || art == KALT_GETP_LEER || art == KALT_GETP_PROTO) {
            if (art == KALT_GETP_PROTO) {
                const uint64_t merk = u.merk_block + MERK_BYTES * (w[4] - 1);
                CpBuf fehl;
                mem::cp_init(fehl);
                const uint32_t wege[2] = {r[2], r[3]};
                merk_kalt(u, w[0], w[2], merk, wege, fehl, heim);
                for (uint64_t f = 0; f < fehl.len; f++) flicken_hier(u, fehl.ptr[f]);
                fehl.len = 0;
                for (uint32_t f = 2; f < n; f++) flicken_hier(u, r[2 + f]);
                rax_vergessen(u);
                proto_fest(u, w[0], w[2], w[5], fehl, merk, w[1]);
                heim();
                for (uint64_t f = 0; f < fehl.len; f++) flicken_hier(u, fehl.ptr[f]);
                mem::cp_free(fehl);
                rax_vergessen(u);
            }
            if (art != KALT_GETP_LEER) {
                uint64_t leer = 0;
                platz_lauf_sonde(u, w[2], w[3], &leer);
                getp_wert(u, w[0], RCX, 0);
                tafel_beweisen(w[1]);
                flicken_hier(u, leer);
            }
            const uint64_t merk = w[4] != 0 ? u.merk_block + MERK_BYTES * (w[4] - 1) : 0;
            getp_leer(u, w[0], w[1], w[2], w[3], merk);
            tafel_beweisen(w[1]);
        } else if (art == KALT_OHNE_SCHLUESSEL) {
            schluessel_fehlt(u, RAX, KEIN_REG, w[0], nullptr, true);
            heim();
        } else if (art == KALT_MERK_WEGE) {
            CpBuf fehl;
            mem::cp_init(fehl);
            const uint32_t wege[2] = {r[2], r[3]};
            merk_kalt(u, w[0], w[2], u.merk_block + MERK_BYTES * (w[4] - 1), wege, fehl, heim);
            for (uint64_t f = 0; f < fehl.len; f++) flicken(u, fehl.ptr[f], w[5]);
            mem::cp_free(fehl);
        } else if (art == KALT_SETP_RUF) {
            setp_ruf(u, RCX, int32_t(w[3]));
            heim();
        } else if (art == KALT_SETP_ATTR) {
            setp_attr(u, w[1], int32_t(w[3]));
            heim();
        } else if (art == KALT_SETP_SONDE) {
            platz_lauf_sonde(u, w[1], w[2], nullptr);
            setp_pruefen(u, w[0], RCX, 0);
            const uint64_t ruf = schranke_schnell(u, RCX, P_VALUE, RSI);
            heim();
            flicken_hier(u, ruf);
            setp_ruf(u, RCX, 0);
            heim();
        } else if (art == KALT_GETI_TA) {
            const uint8_t weiter = u.xmm_weiter, fern = u.xmm_fern;
            u.xmm_weiter = false;
            u.xmm_fern = w[1] != 0;
            geti_ta(u, w[0]);
            u.xmm_weiter = weiter;
            u.xmm_fern = fern;
            heim();
        } else if (art == KALT_SETI_TA) {
            if (w[2] != 0) speicher_ruf(u, w[0], ZAHL_ANHAENGEN);
            else seti_ta(u, w[0]);
            heim();
        } else if (art == KALT_NAME_WEG) {
            // The local read's way memo, its refill, and the routine last.
            const uint64_t memo = u.namen_block + NAMEN_BYTES * w[4];
            CpBuf voll, fehl;
            mem::cp_init(voll);
            mem::cp_init(fehl);
            name_memo_lesen(u, w[0], w[3], memo, voll);
            heim();
            for (uint64_t i = 0; i < voll.len; i++) flicken_hier(u, voll.ptr[i]);
            name_weg_fuellen(u, w[0], w[3], w[1], memo, NAME_WEG_STUFEN, fehl);
            heim();
            for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
            name_ruf(u, w[0], w[1], w[2]);
            heim();
            mem::cp_free(voll);
            mem::cp_free(fehl);
        } else if (art == KALT_NAME_ZELLE) {
            // RDI the memo and R8D the present odd stamp, as the site's cell test left them (or
            // RDI loaded here): the refilled cell is read where the site reads it.
            if (w[5] != 0) x86::x_mov_r_imm(u.code, W64, RDI, int64_t(u.namen_block + w[5] - 1));
            x86::x_mov_r_imm(u.code, W32, R10, int64_t(ic_off(w[2], 0)));
            routine_rufen(u, u.zell_rufe);
            flicken(u, jcc_feld(u, CC_E), w[4]);
            for (uint32_t f = n_erst; f < n; f++) flicken_hier(u, r[2 + f]);
            rax_vergessen(u);
            name_ruf(u, w[0], w[1], w[2]);
            heim();
        } else if (art == KALT_ZAHL) {
            if (w[4] != 0) {
                // A zero product: 0 times a negative number is -0 (the factors' words carry their
                // signs); else back to the tagging with RAX still 0.
                lade(u, RDX, w[2]);
                x86::alu_r_m(u.code, ALU_OR, W64, RDX, reg_mem(w[3]));
                flicken(u, jcc_feld(u, CC_NS), w[4]);
            }
            // Nothing known of the operands here: the path tests what it converts. Nothing goes on
            // unboxed from it.
            uint32_t klein[KLEIN_WORTE], smi[8], zahl[8];
            for (uint32_t k = 0; k < KLEIN_WORTE; k++) {
                klein[k] = u.klein[k];
                u.klein[k] = 0;
            }
            for (uint32_t k = 0; k < 8; k++) {
                smi[k] = u.smi_fakt[k];
                zahl[k] = u.zahl_fakt[k];
                u.smi_fakt[k] = u.zahl_fakt[k] = 0;
            }
            const uint8_t weiter = u.xmm_weiter, fern = u.xmm_fern;
            const uint32_t fern_ein = u.fern_ein;
            u.xmm_weiter = u.xmm_fern = false;
            u.fern_ein = 0;
            for (uint32_t f = n_erst; f + 1 < n; f++)
                if (r[2 + f] != 0) flicken_hier(u, r[2 + f]);
            rax_vergessen(u);
            lade(u, RAX, w[2]);
            lade(u, RCX, w[3]);
            if (r[1 + n] != 0) flicken_hier(u, r[1 + n]);
            zahl_rechnen(u, w[0] == ZAHL_ADD ? SD_ADD : w[0] == ZAHL_SUB ? SD_SUB : SD_MUL, w[1], w[2], w[3], true);
            for (uint32_t k = 0; k < KLEIN_WORTE; k++) u.klein[k] = klein[k];
            for (uint32_t k = 0; k < 8; k++) {
                u.smi_fakt[k] = smi[k];
                u.zahl_fakt[k] = zahl[k];
            }
            u.xmm_weiter = weiter;
            u.xmm_fern = fern;
            u.fern_ein = fern_ein;
            heim();
        } else if (art == KALT_GETP_TEXT) {
            // RAX a reference to a record that is no object: a string reads the method from the
            // realm's String.prototype, as the executor's string method read does.
            Puf& p = u.code;
            x86::alu_m_imm(p, ALU_CMP, W64, m(RAX, O_TAG), int64_t(val::TAG_STRING));
            wache(u, CC_NE);
            mov_rm(u, RCX, m(R13, R_PROTOS));
            test_rr(u, RCX);
            wache(u, CC_E);
            x86::alu_m_imm(p, ALU_CMP, W32, m(RCX, V_LEN), int64_t(val::PROTO_STRING));
            wache(u, CC_BE);
            mov32_rm(u, RDX, m(RCX, V_HEAD));
            mov_rm(u, RCX, m(RCX, V_DATA));
            mov_rm(u, RCX, mem_index(RCX, RDX, 8, int32_t(8 * val::PROTO_STRING)));
            test_rr(u, RCX);
            wache(u, CC_E);
            x86::x_test_m_bits(p, m(RCX, O_FLAGS), uint32_t(FLAG_KEIN_IC));
            wache(u, CC_NE);
            eigen_am_platz(u, RCX, w);
            heim_lesen();
        } else if (art == KALT_GETP_NATIV) {
            // RAX an object without FLAG_KEIN_IC (a lazy built-in has it: its props word is no
            // table then), of a class the caches leave out: a built-in function's own entry at
            // the platz, as the executor's own probe reads it.
            Puf& p = u.code;
            x86::alu_m_imm(p, ALU_CMP, W8, m(RAX, O_CLS), int64_t(val::CLS_NATIVE));
            wache(u, CC_NE);
            eigen_am_platz(u, RAX, w);
            heim_lesen();
        } else if (art == KALT_KLASSE) {
            x86::x_test_m_bits(u.code, m(RAX, O_FLAGS), uint32_t(FLAG_KEIN_IC));
            wache(u, CC_NE);
            x86::alu_m_imm(u.code, ALU_CMP, W8, m(RAX, O_CLS), int64_t(val::CLS_REGEXP));
            if (w[0] == 0) {
                wache(u, CC_NE);
            } else {
                const uint32_t feld = uint32_t(jcc_feld(u, CC_NE));
                // The mark is the first behind this record: its instruction's records come next.
                bool gesetzt = false;
                for (uint64_t j = i; j + 2 <= u.kalt_liste.len && !gesetzt;) {
                    uint32_t* s = u.kalt_liste.ptr + j;
                    if (j + 5 + s[1] + KALT_WERTE > u.kalt_liste.len) break;
                    for (uint32_t f = 0; f < s[1] && !gesetzt; f++)
                        if (s[2 + f] == KALT_MARKE) {
                            s[2 + f] = feld;
                            gesetzt = true;
                        }
                    j += 5 + s[1] + KALT_WERTE;
                }
                if (!gesetzt) u.fehler = 1;
            }
            heim();
        } else if (art == KALT_NAME_INNEN) {
            // RAX the site's environment, which is not the global one.
            const uint32_t m_nr = w[5] & 0x7FFFFFFFu;
            const uint64_t memo = m_nr != 0 ? u.namen_block + NAMEN_BYTES * (m_nr - 1) : 0;
            CpBuf fehl;
            mem::cp_init(fehl);
            if ((w[5] & 0x80000000u) != 0) global_weg_lesen(u, w[0], w[2], w[1], w[4], memo, fehl);
            else if (w[4] != NAME_KEIN_SLOT) global_lex_innen_lesen(u, w[0], w[4], w[1], w[3] >> 8, fehl);
            else global_innen_lesen(u, w[0], w[2], w[1], w[3], w[3] >> 8, memo, fehl);
            heim();
            for (uint64_t f = 0; f < fehl.len; f++) flicken_hier(u, fehl.ptr[f]);
            rax_vergessen(u);
            name_ruf(u, w[0], w[1], w[2]);
            heim();
            mem::cp_free(fehl);
        } else if (art == KALT_ZELLEN) {
            x86::x_mov_r_imm(u.code, W64, RDI, int64_t(uint64_t(w[0]) | uint64_t(w[1]) << 32));
            x86::x_mov_r_imm(u.code, W64, RSI, int64_t(uint64_t(w[2]) | uint64_t(w[3]) << 32));
            ruf_eintrag(u, K_ZELLEN);
            x86::x_test_rr(u.code, W32, RAX, RAX);
            wache(u, CC_E);
            heim();
        } else if (art == KALT_TA_LAENGE) {
            // RAX the typed array, as the site's tests left it.
            routine_rufen(u, u.ta_rufe);
            x86::x_test_rr(u.code, W32, RDX, RDX);
            wache(u, CC_E);
            laenge_speichern(u, w[0]);
            heim();
        } else {
            name_ruf(u, w[0], w[1], w[2]);
            heim();
        }
        for (uint64_t g = 0; g < u.wachen.len; g++) {
            liste_an(u, u.stub_fix, u.wachen.ptr[g]);
            liste_an(u, u.stub_fix, stub);
        }
        u.wachen.len = 0;
    }
    u.akt = akt;
}

}  // namespace jit

// What the JIT's inline fast paths share among their files (jit_gen*.cpp): the displacements of
// the records the probes read, the emit helpers small enough to inline, the cold-block kinds and
// the helpers more than one instruction family calls. Each fast path proves its case by content
// at run time and jumps to the instruction's slow-path stub (a guard) otherwise; nothing visible
// happens before the last guard.
//
// The records read here (objects, property maps, strings, vectors, environments) are reached by
// displacements fixed when the code is generated; the executor's layout self-test vouches for
// the fields the probes depend on.
#pragma once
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
// JsObjFull is not standard-layout to the compiler, but its layout is fixed and the executor's
// layout self-test checks these displacements.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr int32_t O_NATIVE = int32_t(offsetof(val::JsObjFull, native_id));
#pragma GCC diagnostic pop
constexpr int32_t R_PROTOS = int32_t(offsetof(val::Realm, protos));
constexpr int32_t R_GAP = int32_t(offsetof(val::Realm, gap));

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
static_assert(S_LEN == int32_t(offsetof(val::JsStr, len)) && S_OFF == int32_t(offsetof(val::JsStr, off)),
              "a string's length word");
constexpr int32_t S_HASH = int32_t(offsetof(val::JsStr, hash));  // 0 until made
constexpr int32_t S_UNITS = int32_t(offsetof(val::JsStr, units));
constexpr int32_t N_BITS = int32_t(offsetof(val::JsNum, num));
constexpr int32_t V_DATA = int32_t(offsetof(gc::GcVec, data));
constexpr int32_t V_LEN = int32_t(offsetof(gc::GcVec, len));
constexpr int32_t V_HEAD = int32_t(offsetof(gc::GcVec, head));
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
constexpr int32_t E_KIND = int32_t(offsetof(val::Env, kind));
constexpr int32_t E_KEY_BITS = int32_t(offsetof(val::Env, key_bits));
constexpr int32_t E_WATCHED = int32_t(offsetof(val::Env, watched));
static_assert(sizeof(val::Env::watched) == 4, "the watched word is 32-bit");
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

inline void mov_rm(JitUnit& u, uint32_t r, const Mem& x) { x86::rm(u.code, 0x8B, W64, r, x); }
inline void mov_mr(JitUnit& u, const Mem& x, uint32_t r) { x86::rm(u.code, 0x89, W64, r, x); }
inline void mov32_rm(JitUnit& u, uint32_t r, const Mem& x) { x86::rm(u.code, 0x8B, W32, r, x); }
inline void mov_rr(JitUnit& u, uint32_t dst, uint32_t src) { x86::rr(u.code, 0x89, W64, src, dst); }
inline void test_rr(JitUnit& u, uint32_t r) { x86::x_test_rr(u.code, W64, r, r); }
inline void cmp_rr(JitUnit& u, uint32_t a, uint32_t b) { x86::rr(u.code, 0x39, W64, b, a); }  // CMP a, b
inline void cmp_mr(JitUnit& u, const Mem& x, uint32_t r) { x86::rm(u.code, 0x39, W64, r, x); }  // CMP [x], r

// Words of a record at a fixed address, bytes long: operands without a register when the code
// reaches them all, else through register t, loaded here with the address.
struct FestBasis {
    uint64_t adresse;
    uint32_t t;
    bool direkt;
};
inline FestBasis fest_basis(JitUnit& u, uint64_t adresse, uint64_t bytes, uint32_t t) {
    const bool direkt = fest_direkt(u, adresse) && fest_direkt(u, adresse + bytes);
    if (!direkt) x86::x_mov_r_imm(u.code, W64, t, int64_t(adresse));
    return FestBasis{adresse, t, direkt};
}
inline x86::Mem fest_wort(const JitUnit& u, const FestBasis& b, int32_t off) {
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
constexpr int32_t G_MIX = 16;
constexpr int32_t G_AUS = 24;
constexpr int32_t G_MERK = 24;
constexpr int32_t G_IC = 32;
constexpr int32_t G_BIT = 40;
constexpr int32_t G_EIGEN = 44;  // the key's bit in an object's own_seen, beside G_BIT
constexpr int32_t G_EMPF = 48;
constexpr int32_t G_RAHMEN = 56;  // with the return address, keeps the stack aligned for calls
static_assert((G_RAHMEN + 8) % 16 == 0, "the routine calls helpers");

// RDX = the BcState's inline-cache word array; in the shared routine, the site's slot in it (the
// routine's code is made for slot 1).
void ic_basis(JitUnit& u);

// Register r = the name key: an immediate, or in the shared routine its frame word.
inline void schluessel_laden(JitUnit& u, uint32_t r, uint32_t key) {
    if (u.geteilt) mov_rm(u, r, m(RSP, G_KEY));
    else x86::x_mov_r_imm(u.code, W64, r, int64_t(key));
}

// The range test of a small integer in r, s spent: r times 2^skala overflows 64 bits exactly
// when r leaves the range, an integer n with skala ZAHL_SKALA (-2^52 .. 2^52 - 1), a word 2n + 1
// with WORT_SKALA. The answered jump is taken out of range.
constexpr uint32_t ZAHL_SKALA = 11;
static_assert(val::SMI_MAX == (int64_t(1) << (63 - ZAHL_SKALA)) - 1 && val::SMI_MIN == -(int64_t(1) << (63 - ZAHL_SKALA)),
              "the scales match the small-integer range");
inline uint64_t ausser_bereich(JitUnit& u, uint32_t r, uint32_t skala, uint32_t s = RCX) {
    x86::rr(u.code, 0x69, W64, s, r);  // IMUL s, r, imm32
    x86::puf_d(u.code, uint32_t(1) << skala);
    return jcc_feld(u, CC_O);
}

// RAX = register x, RCX = register y; y first when RAX holds it.
inline void zwei_laden(JitUnit& u, uint32_t x, uint32_t y) {
    if (rax_hat(u, y) && !rax_hat(u, x)) {
        lade(u, RCX, y);
        lade(u, RAX, x);
        return;
    }
    lade(u, RAX, x);
    lade(u, RCX, y);
}

// The number record r points at as a double in x (its tag read through t, its bits through b); a null
// word or any other record is a guard.
inline void satz_nach_xmm(JitUnit& u, uint32_t r, uint32_t t, uint32_t b, uint32_t x) {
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

// The double waiting in the frame word into x; RDX is spent.
void fern_nach_xmm(JitUnit& u, uint32_t x);

// The producer of a carried double: its copy in XMM15.
inline void traeger_merken(JitUnit& u) {
    if (u.traeger_setzen) x86::sse_rr(u.code, 0x66, 0, 0x28, XMM_TRAEGER, 0);  // MOVAPD XMM15, XMM0
}

// The number in r as a double in x; anything but a small integer or a number record is a guard.
// With TZCNT a reference (neither a small integer nor the zero word) is told in one test and
// takes the record's path at once; RDX is spent then, unless `rdx_frei` is false. `getragen`:
// the record's bits through traeger_satz (RDX is spent).
void zahl_nach_xmm(JitUnit& u, uint32_t r, uint32_t x, bool rdx_frei = true, bool getragen = false);

// zahl_nach_xmm for r holding bytecode register v: what is known of v's tag leaves out its tests.
// A reader of the carried register takes a record's bits through traeger_satz (with TZCNT only,
// whose path leaves RDX free for the comparison).
void wert_nach_xmm(JitUnit& u, uint32_t r, uint32_t v, uint32_t x);

// Whether one operand is known a number record: no small-integer path can be taken.
inline bool nur_doppelt(const JitUnit& u, uint32_t b, uint32_t c) { return zahl_bekannt(u, b) || zahl_bekannt(u, c); }

// A call of the unit's shared number routine `art` (ZAHL_*), its field noted for the routine's
// address.
void zahl_ruf(JitUnit& u, uint32_t art);

// XMM0 into register d: a small integer when integral, in range and not -0, else a new record
// (the shared boxing routine). A record that cannot be had is a guard, or with `status` the
// failure exit (where the slow path could not run the instruction again).
void zahl_zurueck(JitUnit& u, uint32_t d, bool status = false);

// The operand register (256: none) of the instruction being translated that the bytecode marks
// as holding a number record made for it alone, l and r its left and right operand registers,
// `ohne` (256: none) a register that holds no record here (its value waits in XMM0).
// The mark names the instruction's own operand registers, so a generator may hand them either way
// round.
inline uint32_t frisch_von(const JitUnit& u, uint32_t sse_op, uint32_t l, uint32_t r, uint32_t ohne) {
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
void zahl_zurueck_in(JitUnit& u, uint32_t d, uint32_t f, bool status);

// A double result in XMM0: to the next instruction's XMM0 entry or to the frame's double word
// when the plan says so, else into register d.
void zahl_abgeben(JitUnit& u, uint32_t d, bool status);

// At the head of a consumer's double path (which a zero word always reaches, as it is no small
// integer): a distant producer's zero word takes the double from the frame word to the
// consumer's XMM0 entry.
void fern_abholen(JitUnit& u);

// `geladen`: RAX and RCX hold registers l and r already (the distant producer's test touches
// neither).
void zahl_rechnen(JitUnit& u, uint32_t sse_op, uint32_t d, uint32_t l, uint32_t r, bool geladen = false);

// Word w of inline-cache slot n (from 1) as the executor has filled it when the code is made: a
// hint for the shape of the code only, since the code proves what it reads by content.
inline uint32_t ic_jetzt(const JitUnit& u, uint32_t slot, uint32_t w) {
    if (u.bc == nullptr || slot == 0) return 0;
    return bc::ic_read(*u.bc, slot - 1, w);
}

// Table slots a fixed displacement reaches (32 bytes each).
constexpr uint32_t PLATZ_FEST_MAX = uint32_t(1) << 20;

// cmp qword [x], key: the immediate form for a key that sign-extends to itself, else through t.
inline void schluessel_cmp(JitUnit& u, const Mem& x, uint32_t key, uint32_t t) {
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
inline void klasse_eigen_testen(JitUnit& u) {
    static_assert(val::CLS_ORDINARY == 0 && (val::CLS_FUNCTION & (val::CLS_FUNCTION - 1)) == 0, "one class bit");
    static_assert(O_FLAGS == O_CLS + 4 && O_CLS % 8 == 0, "class byte and flags share a word");
    x86::x_mov_r_imm(u.code, W64, RDX, int64_t(FLAG_KEIN_IC << 32 | (~uint64_t(val::CLS_FUNCTION) & 0xFF)));
    x86::rm(u.code, 0x85, W64, RDX, m(RAX, O_CLS));  // TEST [class word], RDX
}

// An object of neither the ordinary class nor a function's, RAX the object: a RegExp without
// FLAG_KEIN_IC goes back, any other class is a guard, or with w[0] 1 jumps to the block of the
// same instruction that holds KALT_MARKE in place of the field.
constexpr uint32_t KALT_KLASSE = 16;
constexpr uint32_t KALT_MARKE = 0xFFFFFFFFu;
constexpr uint32_t KALT_WERTE = 8;
void kalt_merken(JitUnit& u, uint32_t art, const uint32_t* felder, uint64_t n,
                        const uint32_t (&werte)[KALT_WERTE]);

// Guards unless RAX is a reference (neither a small integer nor the zero word); with BMI1 both
// take one test: TZCNT sets CF for a zero source and ZF for a zero count, that is bit 0 set.
// RDX is spent.
void rax_zeiger_wache(JitUnit& u);
// Guards unless RAX (loaded from register o) is a reference to an object, as ist_objekt does.
// RDX is spent.
inline void rax_ist_objekt(JitUnit& u, uint32_t o) {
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
void objekt_kopf(JitUnit& u, uint32_t o, bool regexp = false, CpBuf* andere = nullptr, CpBuf* kein_objekt = nullptr);

// The slot's platz at run time: RAX the object (objekt_kopf done); on fall-through RCX = the Prop.
// Nothing cached jumps to *leer when leer is non-null; with `fehl` non-null the slot's misses
// (and nothing cached, when leer is null) jump to fields added there; else each is a guard. No
// table is a guard.
void platz_lauf(JitUnit& u, uint32_t key, uint32_t slot, uint64_t* leer, CpBuf* fehl = nullptr);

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
inline void tafel_weiter(JitUnit& u, uint32_t o, uint32_t d, uint32_t fest, bool rax_ist_o) {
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

uint64_t schranke_schnell(JitUnit& u, const Mem& ziel, uint32_t wert);
uint64_t schranke_schnell(JitUnit& u, uint32_t basis, int32_t disp, uint32_t wert);

// Flags as CMP of the word at x with the name key: a key below 2^31 as the sign-extended
// immediate, else through RDX (spent).
// An inline slot past inline_n holds key 0 and flags 0 (every environment is made with them
// cleared, and inline_n only grows): the key test alone proves the slot in use.
inline bool inline_schluessel_reicht(uint32_t key) { return key != 0; }

inline void schluessel_cmp(JitUnit& u, const Mem& x, uint32_t key) {
    if (key <= 0x7FFFFFFFu) {
        x86::alu_m_imm(u.code, ALU_CMP, W64, x, int64_t(key));
        return;
    }
    x86::x_mov_r_imm(u.code, W64, RDX, int64_t(key));
    cmp_mr(u, x, RDX);
}

constexpr uint32_t B_INIT = uint32_t(val::BIND_INITIALISED);
constexpr uint32_t B_MAPPED = uint32_t(interp::BIND_MAPPED);

// dst = element i of the vector whose address is stored at `where`; guards when there is no such
// vector or element. Uses the registers vec and idx (vec may be dst).
void vektor_element(JitUnit& u, const Mem& where, uint32_t i, uint32_t dst, uint32_t vec, uint32_t idx);

// A site outside the global environment whose name the executor found in the global
// environment `depth` levels up (word 7 = form | depth << 8, form 1 or 2 in ECX, the whole word
// in EDI, RAX the site's environment, RDX the inline-cache words): RSI = the value, as
// global_load answers it. With `schreiben` the site stores register `wert` there instead, as
// global_store does (a writable data property, or a mutable initialised binding). Any other
// case jumps to a field added to `fehl`.
void global_tief(JitUnit& u, uint32_t slot, uint32_t key, CpBuf& fehl, bool schreiben = false, uint32_t wert = 0);

// RAX = env, RCX = the cached inline slot of a kind-3 name slot; guards unless it holds key with
// flags AND maske equal to soll. With `andere` non-null a slot of another form jumps to the field
// left there instead of being a guard, and a slot from 4 to the field left in *weit. With
// `beobachten` the levels walked become watched.
void name_art3(JitUnit& u, uint32_t slot, uint32_t key, uint32_t maske, uint32_t soll, uint64_t* andere = nullptr,
               uint64_t* weit = nullptr, bool beobachten = false);

// RSI = the address of word `wort` of slot 4 + RCX of the environment in RAX; no such slot jumps
// to a field added to `fehl`. Uses RDI.
void mehr_index_platz(JitUnit& u, uint32_t wort, CpBuf& fehl);

// dst = word `wort` of slot 4 + RCX of the environment in RAX; no such slot jumps to a field
// added to `fehl`. Uses RDI and RSI.
inline void mehr_index(JitUnit& u, uint32_t wort, uint32_t dst, CpBuf& fehl) {
    mehr_index_platz(u, wort, fehl);
    mov_rm(u, dst, m(RSI, 0));
}

// A kind-3 name slot whose slot (RCX, from 4) lies in the environment's slots record: its key there
// must be the site's and its flags AND maske equal to soll, else a jump to a field added to
// `fehl`. On fall-through RAX is the environment and RCX the slot's index past the inline ones.
void name_art3_weit(JitUnit& u, uint32_t key, uint32_t maske, uint32_t soll, CpBuf& fehl);

inline uint32_t g_proto_inline = 1;
inline uint32_t g_add_inline = 1;

// The mix prop_map_home takes a key's home slot from (masked by the table's size), its low half:
// a mask of at most PROP_CAP_MAX - 1 reads no more, and the word loads in a 32-bit move.
static_assert(val::PROP_CAP_MAX <= (uint64_t(1) << 32), "a table's mask lies in the low half");
inline uint64_t heim_mix(uint32_t key) {
    uint64_t x = uint64_t(key);
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 29;
    x *= 0xAAAAAAAAAAAAAAABull;
    x ^= x >> 32;
    return x & 0xFFFFFFFFu;
}

// The next slot of the probe, back to its loop while slots are left.
inline void sonde_weiter(JitUnit& u, uint64_t probe) {
    Puf& p = u.code;
    x86::alu_r_imm(p, ALU_ADD, W64, R11, 1);
    x86::alu_rr(p, ALU_AND, W64, R11, R9);
    x86::alu_r_imm(p, ALU_SUB, W64, RDI, 1);
    flicken(u, jcc_feld(u, CC_NE), probe);
}

// Tables of 4 and 8 slots, which small objects fill (their probe for a key they lack passes
// every slot), compare each slot's key word instead: no slot holding the key proves it absent
// as the probe does. Slot 0's word is the header's deleted mark, never a key: not compared.
// A table whose keys_seen bit of the key is set holds a few keys of the same bit: 8 slots are
// the likelier, so they are tested first, and larger tables go on to the probe behind them.
constexpr uint32_t SONDE_KLEIN[2] = {8, 4};
// With bit_gesetzt the caller has seen the key's bit set in the object's own key bits.
void schluessel_fehlt(JitUnit& u, uint32_t obj, uint32_t kreg, uint32_t key, CpBuf* fehl = nullptr,
                             bool bit_gesetzt = false);

// RCX = the Prop of obj's own entry for key (held in kreg), found by the probe schluessel_fehlt
// makes; no map, an empty one or a probe that ends without the key jumps to a field added to
// `fehl`. RDX, RDI, R8, R9 and R11 are spent.
void schluessel_finden(JitUnit& u, uint32_t obj, uint32_t kreg, uint32_t key, CpBuf& fehl);

// The look-up of an access whose fixed platz missed, or that has none: the slot's platz at run
// time, else the key's own probe, as the executor finds a key near its home. Receivers of one
// kind hold two keys of one home slot in the order they came, so such a key sits at either slot:
// without the probe half of them took the slow path on every access. RAX the object (objekt_kopf
// done); on fall-through RCX = the Prop. Nothing cached in the slot jumps to *leer when leer is
// non-null (else the probe answers); a receiver without the key (no table, or the probe without
// it) is a guard. RDX, RSI, RDI, R8, R9 and R11 are spent.
void platz_lauf_sonde(JitUnit& u, uint32_t key, uint32_t slot, uint64_t* leer);

// A memo entry of a property read (MERK_WEGE of them per site, in the unit's block): the
// receiver's prototype (0 empty), the stamp, the holder's Prop. The fourth words of the first
// two entries hold the last receiver proved to lack the key under the first entry's prototype,
// and its version then: a version moves with every change of the object's keys or prototype and
// never comes back, so that receiver at that version still lacks the key.
constexpr int32_t MK_PROTO = 0;
constexpr int32_t MK_STEMPEL = 8;
constexpr int32_t MK_PROP = 16;
static_assert(MERK_BYTES == 32 * MERK_WEGE && MERK_WEGE >= 2, "memo entries are 32 bytes");

// r = a prototype memo entry's stamp: the epoch, as every collection clears the entries'
// stamps (JitState.merke).
inline void merk_epoche(JitUnit& u, uint32_t r) { mov_rm(u, r, fest_mem(u, k(K_EPOCHE), r)); }

// A walk that proved the holder's Prop in RCX for the receiver in register b (its prototypes
// up to the holder made watched) enters it as the memo's first entry, the others moving down
// one. In the shared routine the entry and the receiver are its frame words. RDI, R9 and R11 are
// spent.
void merk_fuellen(JitUnit& u, uint64_t merk, uint32_t b);

// For a read of a name key other than "length" (no index: the site's key is a name), a
// prototype whose map holds all such keys of its own as the executor's wide walk takes them: an
// ordinary object, an array, a function or a built-in function (Function.prototype, which holds
// call and apply, is one). Compares the class byte of the object in r with the highest of
// them: the jump on CC_A is the refusal.
static_assert(val::CLS_ORDINARY == 0 && val::CLS_ARRAY == 1 && val::CLS_FUNCTION == 2 && val::CLS_NATIVE == 3,
              "the wide prototype classes are the first four");
inline void prototyp_klasse_weit(JitUnit& u, uint32_t r) {
    x86::alu_m_imm(u.code, ALU_CMP, W8, m(r, O_CLS), int64_t(val::CLS_NATIVE));
}

// A prototype hit as slot n recorded it when the code was made (IcSlot.proto_treffer word w7),
// its depth unrolled and its entry at a fixed displacement, proven as proto_treffer proves it:
// register d = the value, which RAX then holds. RAX (the receiver, objekt_kopf done) stays until
// then; anything else jumps to a field added to `fehl`. RCX, RDX, RSI, RDI, R8-R11 are spent.
//
// With `merk` (the site's memo entries, see proto_merk; b the receiver's register) every
// prototype passed becomes watched, and the hit goes into the memo (merk_fuellen).
void proto_fest(JitUnit& u, uint32_t d, uint32_t key, uint32_t w7, CpBuf& fehl, uint64_t merk = 0, uint32_t b = 0);

// A prototype hit through the site's memo entries (at merk, MERK_WEGE of them: the receiver's
// prototype, the stamp it was proved under, the holder's Prop; made by merk_fuellen): every
// object from that prototype to the holder is watched, so while the stamp stands the chain is as
// the walk found it, and only the receiver's own lack of the key is left to prove. The entries
// are tried in turn: register d = the value, which RAX then holds, and a jump added to `enden`.
// RAX (the receiver, objekt_kopf done) stays until a hit; anything else (a stale stamp too) jumps
// to a field added to `fehl`, which the walk takes. RCX, RDX, RSI, RDI, R8, R9 and R11 are spent.
inline bool merk_direkt(const JitUnit& u, uint64_t merk) { return fest_direkt(u, merk) && fest_direkt(u, merk + MERK_BYTES); }
Mem merk_wort(const JitUnit& u, uint64_t merk, int32_t off);

// Entry i's hit for the prototype it matched: its stamp must be the present one (RSI), its
// Prop's value goes into d and RAX. The walk entered a data property, and turning it into an
// accessor is a put on the watched holder, which moves the epoch.
void merk_eintrag(JitUnit& u, uint32_t d, uint64_t merk, int32_t i, CpBuf& fehl);

inline bool zahl_kalt_geht(const JitUnit& u) {
    const uint64_t i = (u.akt - u.start) / 2;
    const uint32_t art = i < u.xmm_art.len ? u.xmm_art.ptr[i] : 0;
    return art == 0 && !u.xmm_weiter && !u.xmm_fern && u.fern_ein == 0;
}
// The double path of a = b op c (ZAHL_ADD, ZAHL_SUB, ZAHL_MUL) in a cold block, entered through
// the n fields, back to the current offset: the last one with RAX and RCX holding b and c (0: no
// such field), the others where both are loaded again; with `null` (the offset of the product's
// tagging) the first field enters the zero product's sign test ahead of them.
inline void zahl_kalt(JitUnit& u, uint32_t art, uint32_t a, uint32_t b, uint32_t c, const uint32_t* felder, uint64_t n,
                      uint64_t null = 0);

// The shared routine of strict (streng) or loose equality for the values in RAX and RCX that
// gleich_nach_wort left: two numbers by value and two strings by content; a strict compare of a
// number or a string beside another type is unequal; then words of one word-comparable type,
// and (loose) undefined and null on either side. Everything that converts takes the guard.
void gleich_routine(JitUnit& u, bool streng);

// The realm's constant pool only grows and is the realm's own root, so a constant it held when
// the code was made stays there, alive, for as long as the code can run: its word is an
// immediate, a record's address as well as a small integer.
inline uint64_t konst_wort(const JitUnit& u, uint32_t i) {
    const auto* kv = reinterpret_cast<const gc::GcVec*>(u.konstanten);
    return kv != nullptr && i < gc::vec_len(kv) ? gc::vec_get(kv, i) : 0;
}

// A data property's value at basis + disp (the Prop) into register a; an accessor is a guard.
// The value goes through RAX, which then holds register a: an instruction behind that reads it
// first (a chain of reads, a call of the read method) needs no load. RCX stays the basis.
inline void getp_wert(JitUnit& u, uint32_t a, uint32_t basis, int32_t disp) {
    x86::x_test_m_imm(u.code, W8, m(basis, disp + P_ATTRS), int64_t(val::ATTR_ACCESSOR));
    wache(u, CC_NE);
    mov_rm(u, RAX, m(basis, disp + P_VALUE));
    speichere(u, a, RAX);
}

// A property read whose receiver (RAX) has nothing cached in its own table: the prototype hit,
// value into register a or a guard. merk is the site's memo (0 none).
void getp_leer(JitUnit& u, uint32_t a, uint32_t b, uint32_t key, uint32_t slot, uint64_t merk);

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
void eigen_am_platz(JitUnit& u, uint32_t obj, const uint32_t* w);

inline void zahl_kalt(JitUnit& u, uint32_t art, uint32_t a, uint32_t b, uint32_t c, const uint32_t* felder, uint64_t n,
                      uint64_t null) {
    const uint32_t werte[KALT_WERTE] = {art, a, b, c, uint32_t(null)};
    kalt_merken(u, KALT_ZAHL, felder, n, werte);
}

// The second chance of an addition, emitted in its slow-path stub: helper-table entry 62 joins a
// string and a string or number (text building), which the fast path leaves, without the
// executor's instruction dispatch. The field returned is the jump taken on its refusal.
// The shared string-join routine of a unit, called by an addition's second chance as its helper
// (helper-table entry 62) is called: RSI = b, RDX = c, RCX = the destination's address. b + c of
// two strings where c has 1 to 32 units and b, starting at its block's first unit, ends the block
// with room for them is made here as str_concat appends: c's units go onto the block past b's (b
// keeps its length, so its content stays) and a new string record covers both, taken from the
// string class's next free cell as zahl_satz_inline takes a number's; no collection phase may be
// under way, since the record's unit reference is stored by the barrier's plain path. A join of at
// most FRISCH_EINHEITEN units whose b does not end its block (a shared one-unit string, a prefix
// another join extended) or has no room left goes into a fresh block of the room str_concat gives
// it, with both parts copied, and an empty b answers c itself, as str_concat does. A class whose
// taken word is used up takes the next word through helper-table entry 67 and the join starts
// again. EAX 1 with the string stored. Any other case, before anything changed, goes on to the
// helper with its arguments as they came.
constexpr int32_t U_LEN = int32_t(offsetof(val::Units, len));

// A length in RCX boxed into register a through RAX, which then holds register a (a loop's
// bound test behind it needs no load); one past 2^31 - 1 is a guard.
inline void laenge_speichern(JitUnit& u, uint32_t a) {
    x86::alu_r_imm(u.code, ALU_CMP, W64, RCX, 0x7FFFFFFF);
    wache(u, CC_A);
    x86::x_lea(u.code, W64, RAX, mem_index(RCX, RCX, 1, 1));  // 2n + 1
    speichere(u, a, RAX);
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

// The Prop at basis + disp a writable data property (else a guard); RSI = register b.
inline void setp_attr(JitUnit& u, uint32_t basis, int32_t disp) {
    mov32_rm(u, RDX, m(basis, disp + P_ATTRS));
    x86::alu_r_imm(u.code, ALU_AND, W32, RDX, int64_t(val::ATTR_WRITABLE | val::ATTR_ACCESSOR));
    x86::alu_r_imm(u.code, ALU_CMP, W32, RDX, int64_t(val::ATTR_WRITABLE));
    wache(u, CC_NE);
}
inline void setp_pruefen(JitUnit& u, uint32_t b, uint32_t basis, int32_t disp) {
    setp_attr(u, basis, disp);
    lade(u, RSI, b);
}

// The executor's store of RSI into the Prop at basis + disp, with the collector's barrier.
inline void setp_ruf(JitUnit& u, uint32_t basis, int32_t disp) {
    x86::x_lea(u.code, W64, RDI, m(basis, disp));
    ruf_eintrag(u, K_PROP_SETZEN);
}

// The element of a typed array of element size 1 << shift as the memory operand answered, proved
// as ta_platz proves it; anything else jumps to the fields of `fehl` with RAX and RCX as they came
// (the typed array and the tagged small-integer index, or with `roh` that index untagged, as
// element_platz leaves it to a site's typed-array part).
Mem ta_ganz_platz(JitUnit& u, uint32_t shift, CpBuf& fehl, bool roh = false);

// The kinds a typed-array site reaches inline, in the order its code tests them; the others go
// through the unit's shared routine (the first TA_INLINE of them at the site itself, the others
// first in the routine).
struct TaArt {
    uint64_t kind;
    uint32_t shift;  // the element size's shift
    bool gleit;      // a float kind
};

// The typed-array part of an element read (RAX not an array, RCX the small-integer index as
// element_platz leaves it, untagged): the commonest kinds inline, the other kinds and every
// refusal through the unit's shared routine (EDX 0 its guard, 1 a value in RAX, 2 a double in
// XMM0), which takes the index tagged. Every way out ends behind it. With `bekannt` RAX is a
// typed array of that kind, read at once.
void geti_ta(JitUnit& u, uint32_t a, const TaArt* bekannt = nullptr);

// A store through the unit's shared routine `art`, the value of register c handed over on the
// stack (RDX kept for the routine); 0 is its guard.
inline void speicher_ruf(JitUnit& u, uint32_t c, uint32_t art) {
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
void seti_ta(JitUnit& u, uint32_t c, const TaArt* bekannt = nullptr);

// Kind-3 hits further out than this are left to the shared routine.
constexpr uint32_t NAME_TIEFE_INLINE = 3;

// The kind-1 epoch path of a global read's cache slot (RDX its words, R8D the present odd stamp):
// RSI = the slot's Prop when the slot is stamped at the present epoch over the realm's global
// object, else jumps to *voll1 or *voll2 with RDX kept. With a memo (RDI) the memo takes the Prop
// and the stamp.
void epoche_prop(JitUnit& u, uint32_t slot, bool merken, uint64_t* voll1, uint64_t* voll2);

// A global object's property (kind 1) read by a site `tiefe` environments below the global one,
// RAX the site's environment (not the global one): the levels out passed by key bits as the
// local kind passes them, the global part proved as global_tief proves it (not by the epoch,
// which watched prototypes move too often for a stamp made at the fill). Misses jump to fields
// added to kalt.
void global_innen_lesen(JitUnit& u, uint32_t a, uint32_t slot, uint32_t key, uint32_t w7, uint32_t tiefe,
                               uint64_t memo, CpBuf& kalt);

constexpr uint32_t NAME_KEIN_SLOT = 0xFFFFFFFFu;

// The binding in slot s of the site's own environment: the slot in use holding the key, with
// (flags & maske) == soll, is what the lookup would find first. Answers the register holding the
// slot's base (RAX = the environment, or RDI = its overflow words) and the value's offset from it.
// Anything else jumps to a field added to kalt.
struct NameOrt {
    uint32_t basis;
    int32_t wert;
};

NameOrt name_direkt_ort(JitUnit& u, uint32_t s, uint32_t key, uint32_t maske, uint32_t soll, CpBuf& kalt);

// A top-level lexical binding (slot s of the global environment) read by a site `tiefe`
// environments below the global one, RAX the site's environment: the levels out passed by key
// bits as global_innen_lesen passes them. Misses jump to fields added to kalt.
void global_lex_innen_lesen(JitUnit& u, uint32_t a, uint32_t s, uint32_t key, uint32_t tiefe, CpBuf& kalt);

// r = a way memo's stamp: declarations in watched environments plus the collection count. Both
// only grow, so an equal sum means neither moved: no environment of the way gained a binding and
// no collection could have reused an address. t is spent.
void name_stempel(JitUnit& u, uint32_t r, uint32_t t);

// RAX = the environment the site's way memo holds, when the memo was proved from the site's
// present environment under the present stamp; misses jump to fields added to fehl. The memo's
// words are read without a register when the code reaches them, else through RDX (the misses
// load what they need again). RSI and RDI are spent.
void name_memo_halter(JitUnit& u, uint64_t memo, CpBuf& fehl);

// Register a = the binding in slot s of the environment the site's way memo holds, when the memo
// was proved from the site's present environment under the present stamp. The slot held the key
// then (bindings never leave an environment); its flags are tested each time (a let binding in
// its dead zone, a parameter that an arguments object maps). Misses jump to fields added to voll.
void name_memo_lesen(JitUnit& u, uint32_t a, uint32_t s, uint64_t memo, CpBuf& voll);

// A global read (kind 1 of the cache slot, or with lex_slot a top-level lexical binding) from a
// site whose way out crosses environments that key bits alone do not pass. The levels out are
// passed by key bits up to the first whose bit of the key is set; from that one the site's way
// memo, keyed to it under the present stamp, proves that no environment up to the global one
// holds the key. The global part is proved each time as global_innen_lesen proves it. The
// refill walks on from that environment through at most NAME_DEPTH_LIMIT + 1 in all, each of an
// even kind (no binding object's) and without a slot holding the key (at most ENV_SCAN_MAX
// slots past the inline ones scanned), making each watched. Misses jump to fields added to kalt.
void global_weg_lesen(JitUnit& u, uint32_t a, uint32_t slot, uint32_t key, uint32_t lex_slot, uint64_t memo,
                             CpBuf& kalt);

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
void name_weg_fuellen(JitUnit& u, uint32_t a, uint32_t s, uint32_t key, uint64_t memo, uint32_t stufen,
                             CpBuf& kalt);

// After a full walk that found the binding in RAX at slot RCX (counted past the inline slots for
// a slot from 4, as `erwartet` is), the levels passed made watched: the way memo takes it when
// RCX is the slot the memo's code reads. RDI, R9 and R11 are spent.
inline void name_memo_fuellen(JitUnit& u, uint64_t memo, uint32_t erwartet) {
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

// The unit's shared name-read routine for register a: its refusal is a guard.
void name_ruf(JitUnit& u, uint32_t a, uint32_t key, uint32_t slot);

// Defined beside their own family, called from another's too.
void zu_int32(JitUnit& u, uint32_t r, uint32_t i);
void schluessel_bit(JitUnit& u);
void routine_zurueck(JitUnit& u, uint32_t r, bool treffer);
uint64_t name_epoche(JitUnit& u, uint32_t slot, uint64_t* fremd);
uint64_t global_wache(JitUnit& u, uint32_t slot, uint32_t maske, uint32_t soll, bool schreiben, uint64_t* weit);
void global_art1(JitUnit& u, uint32_t slot, uint64_t art1, uint64_t maske, uint64_t soll);

}  // namespace jit

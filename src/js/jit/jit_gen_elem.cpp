// The JIT's inline element access: array and typed-array reads and writes by index, push and
// pop, and the unit's shared number routines (boxing, operators, the append and the typed-array
// element routines).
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

// JsObjFull is not standard-layout to the compiler, but its layout is fixed and the executor's
// layout self-test checks these displacements.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr int32_t O_NODE = int32_t(offsetof(val::JsObjFull, node));
constexpr int32_t O_SLOT_A = int32_t(offsetof(val::JsObjFull, slot_a));
#pragma GCC diagnostic pop
constexpr int32_t R_INDEX_FREE = int32_t(offsetof(val::Realm, index_free));
constexpr int32_t V_CAP = int32_t(offsetof(gc::GcVec, cap));
constexpr uint64_t H_BIS = uint64_t(H_ZAHL > H_MARKING ? H_ZAHL : H_MARKING) + 8;  // the bytes the two words span

}  // namespace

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

Mem ta_ganz_platz(JitUnit& u, uint32_t shift, CpBuf& fehl, bool roh) {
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

void geti_ta(JitUnit& u, uint32_t a, const TaArt* bekannt) {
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

void seti_ta(JitUnit& u, uint32_t c, const TaArt* bekannt) {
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

}  // namespace jit

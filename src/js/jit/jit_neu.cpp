// Objects allocated in machine code: the collector's inline allocation (gc::alloc_fast) repeated
// for the object and its first property table, as obj_new_sized makes them for a construction
// whose prototype's size hint says three keys or six, and as obj_new_from_template makes them
// for an object literal of constant keys; every other case is the helper's or the executor's.
#include <cpuid.h>
#include <cstddef>

#include "foundation/gc.h"
#include "js/bytecode/interp_bc.h"
#include "js/jit/jit_intern.h"
#include "js/value/val.h"

namespace jit {

using namespace x86;

namespace {

constexpr int32_t O_PROPS = int32_t(offsetof(val::JsObj, props));
constexpr int32_t O_FLAGS = int32_t(offsetof(val::JsObj, flags));
constexpr int32_t O_ELEMS = int32_t(offsetof(val::JsObj, elems));
constexpr int32_t O_LENGTH = int32_t(offsetof(val::JsObj, length));
static_assert(offsetof(val::JsObj, slot_b) == 40 && offsetof(val::JsObj, ver) == 56 && offsetof(val::JsObj, own_seen) == 60,
              "the array's other words");
constexpr int32_t O_HINT = int32_t(offsetof(val::JsObj, hint_keys));
constexpr int32_t O_MADE = int32_t(offsetof(val::JsObj, hint_made));
constexpr int32_t M_CAP = int32_t(offsetof(val::PropTable, cap));
constexpr int32_t P_VALUE = 8 + int32_t(offsetof(val::Prop, value));  // from the slot's key word
constexpr int32_t P_ATTRS = 8 + int32_t(offsetof(val::Prop, attrs));
constexpr int32_t F_FREI = int32_t(offsetof(gc::AllocFast, free_bits));
constexpr int32_t F_BASIS = int32_t(offsetof(gc::AllocFast, word_base));
constexpr int32_t F_ZELLE = int32_t(offsetof(gc::AllocFast, cell));
constexpr int32_t E_NEU = int32_t(8 * interp::JIT_STELLE_NEU);
constexpr int32_t R_PROTOS = int32_t(offsetof(val::Realm, protos));
constexpr int32_t R_ARRAY_CTOR = int32_t(offsetof(val::Realm, array_ctor));
constexpr int32_t V_DATA = int32_t(offsetof(gc::GcVec, data));
constexpr int32_t V_HEAD = int32_t(offsetof(gc::GcVec, head));
constexpr int32_t V_LEN = int32_t(offsetof(gc::GcVec, len));
constexpr int32_t V_CAP = int32_t(offsetof(gc::GcVec, cap));
static_assert(sizeof(gc::GcVec::head) == 4, "the head word is 32-bit");
constexpr int32_t H_MARKING = int32_t(offsetof(gc::Heap, marking));
constexpr int32_t H_ZAHL = int32_t(offsetof(gc::Heap, barrier_count));
static_assert(sizeof(val::JsObj) == 64 && offsetof(val::JsObj, cls) == 24 && offsetof(val::JsObj, flags) == 28,
              "the object's words are written one by one; class, hints and flags make word 3");
static_assert(sizeof(val::PropTable) == 32 && offsetof(val::PropTable, count) == 8 && offsetof(val::PropTable, used) == 12 &&
                  offsetof(val::PropTable, cap) == 16 && offsetof(val::PropTable, keys_seen) == 20,
              "the table header's words are written one by one");
static_assert(val::PROTO_KEYS_FREE == 7, "hints of up to six keys are never tallied");
static_assert(val::PROTO_OBJECT < val::PROTO_SLOTS && val::PROTO_ARRAY < val::PROTO_SLOTS &&
                  val::PROTO_FUNCTION < val::PROTO_SLOTS,
              "the prototypes read inline have their slots");

inline Mem m(uint32_t basis, int32_t disp) { return mem_disp(basis, disp); }

// Whether the code reaches every word of the class record at adr without a register.
bool klasse_direkt(const JitUnit& u, uint64_t adr) {
    return adr != 0 && fest_direkt(u, adr) && fest_direkt(u, adr + sizeof(gc::AllocFast));
}

// The largest table a literal's template is copied to in line: the largest of the filled type,
// whose cell comes unzeroed and has its every word written (table_class_slot answers 0 past it).
constexpr uint64_t VORLAGE_MAX = 16;
// The table size a hint of n keys gives, as cap_for works it out.
constexpr uint64_t tafel_fuer(uint64_t n) {
    uint64_t cap = val::PROP_MAP_FIRST;
    while (n + 1 > val::prop_map_room(cap)) cap *= 2;
    return cap;
}

// RDX a table cell of the class whose index + 1 lies at tafel_klasse, an object cell in the
// register answered: the cells taken as alloc_fast takes them. Any refusal (a class not made yet,
// no free cell in a taken word) jumps to a field in fehl before anything is taken. Uses R8-R11.
// The object cell is in RCX, or with r10_frei in R10 where the object class's record needs no
// register (R10 then takes the index of its free cell at the test).
uint32_t zellen_nehmen(JitUnit& u, uint64_t obj_klasse, uint64_t tafel_klasse, CpBuf& fehl, bool r10_frei = false) {
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, fehl, uint32_t(jcc_feld(u, cc))); };
    uint64_t obj_direkt = 0;
    const bool vorab = r10_frei && klasse_direkt(u, zellklasse_fest(obj_klasse).adr);
    const uint32_t o = vorab ? R10 : RCX;
    const uint64_t obj_zelle = klasse_laden(u, obj_klasse, R10, R11, fehl, &obj_direkt, vorab ? R10 : 0xFF);
    if (vorab && obj_direkt == 0) u.fehler = 1;  // klasse_laden takes the same record by address
    const Zellklasse tafel = zellklasse_sortiert(tafel_klasse);
    const uint64_t tafel_direkt = klasse_direkt(u, tafel.adr) ? tafel.adr : 0;
    if (tafel.adr != 0) {
        if (tafel_direkt == 0) x_mov_r_imm(p, W64, R9, int64_t(tafel.adr));
    } else {
        x_movzx_r_m16(p, RDX, fest_mem(u, tafel_klasse, RDX));
        x_test_rr(p, W32, RDX, RDX);
        nein(CC_E);
        rm(p, 0x8B, W64, R9, fest_mem(u, reinterpret_cast<uint64_t>(&gc::heap.classes), R9));
        shift_r_imm(p, EXT_SHL, W64, RDX, 6);
        static_assert(gc::ALLOC_CLASS_BYTES == 64, "class k + 1 at (k + 1) << 6, less 64");
        x_lea(p, W64, R9, mem_index(R9, RDX, 1, -int32_t(gc::ALLOC_CLASS_BYTES)));
    }
    rm(p, 0x8B, W64, RCX, tafel_direkt != 0 ? fest_direkt_mem(u, tafel_direkt + uint64_t(F_FREI)) : m(R9, F_FREI));
    // No free cell refuses; the table cell's index is left in RDX.
    nein(niedrigstes_bit(p, RDX, RCX));
    // Nothing refuses from here on.
    zelle_nehmen(u, R9, RCX, RDX, R8, tafel.zelle, tafel_direkt, true, true);
    zelle_nehmen(u, R10, R11, o, R8, obj_zelle, obj_direkt, vorab, true);
    return o;
}

// The object in register o as init_words leaves it, with RDI its prototype, RDX its table and ver its
// last word (the version, and its own key bits in the high half); R9 holds 1 << 32 and R8 zero
// (with xmm0_null XMM0 zero too). Its prototype and table are stored by the barrier's plain path,
// counted with the table's own stores (zaehl): first stores into fresh records, which also while
// a cycle marks need no barrier (a record made then is black, gc.cpp's marking notes).
void objekt_fuellen(JitUnit& u, uint64_t ver, uint64_t zaehl, bool xmm0_null = false, uint32_t o = RCX) {
    Puf& p = u.code;
    x_mov_m_imm(p, W64, m(o, 0), int64_t(val::TAG_OBJECT));
    rm(p, 0x89, W64, RDI, m(o, 8));
    rm(p, 0x89, W64, RDX, m(o, O_PROPS));
    rm(p, 0x89, W64, R9, m(o, 24));  // class 0, no hints, flags OBJ_EXTENSIBLE
    static_assert(val::OBJ_EXTENSIBLE == 1, "flags word 1 << 32");
    if (xmm0_null && ver == 0) {
        x_movups_m_x(p, m(o, 32), 0);
        x_movups_m_x(p, m(o, 48), 0);
    } else {
        for (int32_t d = 32; d < 56; d += 8) rm(p, 0x89, W64, R8, m(o, d));
        if (ver == 0) {
            rm(p, 0x89, W64, R8, m(o, 56));
        } else if (int64_t(ver) == int64_t(int32_t(ver))) {
            x_mov_m_imm(p, W64, m(o, 56), int64_t(ver));
        } else {
            // The own key bits in the high half: through R9, whose word is stored already.
            x_mov_r_imm(p, W64, R9, int64_t(ver));
            rm(p, 0x89, W64, R9, m(o, 56));
        }
    }
    alu_m_imm(p, ALU_ADD, W64, fest_mem(u, reinterpret_cast<uint64_t>(&gc::heap) + H_ZAHL, R9), int64_t(zaehl + 2));
}

// The object and an empty table of cap slots, with RDI the prototype: RDI the object at the end.
// A tallied object (gezaehlt) is marked sized from its prototype's hint, which counts it made.
// R8 is left as the cell takes leave it: the call behind writes it before any read.
void machen(JitUnit& u, uint64_t cap, uint64_t obj_klasse, uint64_t tafel_klasse, CpBuf& fehl, bool gezaehlt = false) {
    Puf& p = u.code;
    const uint32_t o = zellen_nehmen(u, obj_klasse, tafel_klasse, fehl, true);
    // The table as table_make leaves it: slot 0 the header (deleted mark, one slot used, the
    // size), every other word zero.
    x_mov_r_imm(p, W64, R9, int64_t(uint64_t(1) << 32));
    x_mov_m_imm(p, W64, m(RDX, 0), int64_t(val::KEY_DELETED));
    rm(p, 0x89, W64, R9, m(RDX, 8));  // count 0, used 1
    x_mov_m_imm(p, W64, m(RDX, 16), int64_t(cap));  // keys_seen 0
    // The zero words sixteen bytes at a time from XMM0 (the call behind clobbers it anyway),
    // the header's last word by MOVQ from it.
    static_assert(val::PROP_SLOT_WORDS % 2 == 0, "the table ends on a pair");
    sse_rr(p, 0, 0, 0x57, 0, 0);  // XORPS XMM0, XMM0
    rm_0f(p, 0x66, 0, 0xD6, 0, m(RDX, 24));  // MOVQ [RDX + 24], XMM0
    // Past 8 slots the order list follows the slots (its length 0 too).
    for (uint64_t i = 4; i < val::prop_table_bytes(cap) / 8; i += 2) x_movups_m_x(p, m(RDX, int32_t(8 * i)), 0);
    objekt_fuellen(u, 0, 0, true, o);
    if (gezaehlt) {
        alu_m_imm(p, ALU_OR, W32, m(o, O_FLAGS), int64_t(val::OBJ_HINT_SIZED));
        alu_m_imm(p, ALU_ADD, W8, m(RDI, O_MADE), 1);
    }
    rr(p, 0x89, W64, o, RDI);
}

// mov qword [basis + disp], w: the immediate form when w sign-extends from 32 bits, else through t.
void wort_speichern(JitUnit& u, uint32_t basis, int32_t disp, uint64_t w, uint32_t t) {
    if (int64_t(w) == int64_t(int32_t(w))) {
        x_mov_m_imm(u.code, W64, m(basis, disp), int64_t(w));
        return;
    }
    x_mov_r_imm(u.code, W64, t, int64_t(w));
    rm(u.code, 0x89, W64, t, m(basis, disp));
}

// An allocation's guards since wachen_vor through the refill of its classes' taken words (a and b
// their records; b 1 for no second class), when both records are known; else left to the stub.
void zellen_wieder(JitUnit& u, uint64_t wachen_vor, uint64_t anfang, uint64_t a, uint64_t b) {
    if (a != 0 && b != 0) zellen_kalt(u, wachen_vor, anfang, a, b == 1 ? 0 : b);
}

// RDI = the realm's prototype of index proto, as realm_proto reads it. The realm makes its vector
// of them with every slot when it is made and never replaces or resizes it: no test of it here.
void realm_proto_laden(JitUnit& u, uint32_t proto) {
    Puf& p = u.code;
    rm(p, 0x8B, W64, RSI, m(R13, R_PROTOS));
    rm(p, 0x8B, W32, RDI, m(RSI, V_HEAD));
    rm(p, 0x8B, W64, RSI, m(RSI, V_DATA));
    rm(p, 0x8B, W64, RDI, mem_index(RSI, RDI, 8, int32_t(8 * proto)));
}

// The cells of a literal's object and its second record, with RDI the realm's prototype of that
// index (as realm_proto reads it), also while a cycle marks; any refusal leaves through the
// unit's guards before anything is written. The object's register answered (zellen_nehmen).
uint32_t realm_proto_zellen(JitUnit& u, uint32_t proto, uint64_t obj_klasse, uint64_t zweite_klasse,
                            bool r10_frei = false) {
    CpBuf fehl;
    mem::cp_init(fehl);
    realm_proto_laden(u, proto);
    const uint32_t o = zellen_nehmen(u, obj_klasse, zweite_klasse, fehl, r10_frei);
    for (uint64_t i = 0; i < fehl.len; i++) liste_an(u, u.wachen, uint32_t(fehl.ptr[i]));
    mem::cp_free(fehl);
    return o;
}

// The words of an array object in register o: RDI its prototype, RDX its vector, R8 zero; no table,
// nothing in slot b or the version word, and `laenge` its length.
void array_kopf(JitUnit& u, uint64_t laenge, uint32_t o = RCX) {
    Puf& p = u.code;
    x_mov_m_imm(p, W64, m(o, 0), int64_t(val::TAG_OBJECT));
    rm(p, 0x89, W64, RDI, m(o, 8));
    rm(p, 0x89, W64, R8, m(o, O_PROPS));
    x_mov_r_imm(p, W64, R9, int64_t(uint64_t(1) << 32 | val::CLS_ARRAY));
    rm(p, 0x89, W64, R9, m(o, 24));
    rm(p, 0x89, W64, RDX, m(o, O_ELEMS));
    rm(p, 0x89, W64, R8, m(o, 40));
    if (laenge == 0) rm(p, 0x89, W64, R8, m(o, O_LENGTH));
    else x_mov_m_imm(p, W64, m(o, O_LENGTH), int64_t(laenge));
    rm(p, 0x89, W64, R8, m(o, 56));
}

// The empty array array_new makes (and a literal of no elements), into register a, also while a
// cycle marks: a bare vector (no storage, no elements, of references: every word zero) and
// the object, its prototype and vector counted as the barrier's plain path counts them. Any
// refusal jumps to a field in fehl before anything is taken. With eins the register of a single
// element, the vector holds it in its own last word, as a first push leaves it.
void leeres_array(JitUnit& u, uint32_t a, uint64_t obj_klasse, CpBuf& fehl, uint32_t eins = 256) {
    Puf& p = u.code;
    const uint64_t vec_klasse = reinterpret_cast<uint64_t>(&gc::heap.fixed[gc::VEC_TYPE]);
    uint64_t obj_direkt = 0, vec_direkt = 0;
    // The free bits tested by the BSF that finds the cell, the object's into R10 where its class
    // record needs no register (as zellen_nehmen does).
    const bool vorab = klasse_direkt(u, zellklasse_fest(obj_klasse).adr);
    const uint32_t o = vorab ? R10 : RCX;
    const uint64_t obj_zelle = klasse_laden(u, obj_klasse, R10, R11, fehl, &obj_direkt, vorab ? R10 : 0xFF);
    if (vorab && obj_direkt == 0) u.fehler = 1;
    const uint64_t vec_zelle = klasse_laden(u, vec_klasse, R9, RCX, fehl, &vec_direkt, RDX);
    // Nothing refuses from here on.
    zelle_nehmen(u, R9, RCX, RDX, R8, vec_zelle, vec_direkt, true);
    zelle_nehmen(u, R10, R11, o, R8, obj_zelle, obj_direkt, vorab);
    realm_proto_laden(u, val::PROTO_ARRAY);
    static_assert(sizeof(gc::GcVec) == 32 && gc::VEC_REFS == 0 && offsetof(gc::GcVec, one) == 24,
                  "the empty vector is four zero words, the one-element vector's element its last");
    alu_rr(p, ALU_XOR, W32, R8, R8);
    if (eins < 256) {
        // data = &one, length 1 and room for 1, head 0, references; the element in one.
        x_lea(p, W64, RSI, m(RDX, 24));
        rm(p, 0x89, W64, RSI, m(RDX, 0));
        wort_speichern(u, RDX, 8, uint64_t(1) | uint64_t(1) << 32, R9);
        rm(p, 0x89, W64, R8, m(RDX, 16));
        lade(u, RSI, eins);
        rm(p, 0x89, W64, RSI, m(RDX, 24));
    } else {
        for (int32_t d = 0; d < 32; d += 8) rm(p, 0x89, W64, R8, m(RDX, d));
    }
    array_kopf(u, eins < 256 ? 1 : 0, o);
    // A single element adds its own store and the vector's pointer to its storage.
    alu_m_imm(p, ALU_ADD, W64, fest_mem(u, reinterpret_cast<uint64_t>(&gc::heap) + H_ZAHL, R9), eins < 256 ? 4 : 2);
    speichere(u, a, o);
}

}  // namespace

Zellklasse zellklasse_fest(uint64_t slot) {
    const gc::AllocFast* c = slot != 0 ? *reinterpret_cast<gc::AllocFast* const*>(slot) : nullptr;
    if (c == nullptr) return {0, 0};
    return {reinterpret_cast<uint64_t>(c), c->cell};
}

Zellklasse zellklasse_sortiert(uint64_t slot) {
    const uint16_t k = slot != 0 ? *reinterpret_cast<const uint16_t*>(slot) : 0;
    if (k == 0 || gc::heap.classes == nullptr) return {0, 0};
    const auto* c = reinterpret_cast<const gc::AllocFast*>(gc::heap.classes + (k - 1u) * gc::ALLOC_CLASS_BYTES);
    return {reinterpret_cast<uint64_t>(c), c->cell};
}

uint64_t klasse_laden(JitUnit& u, uint64_t slot, uint32_t k, uint32_t f, CpBuf& fehl, uint64_t* direkt, uint32_t bsf_in) {
    Puf& p = u.code;
    const Zellklasse z = zellklasse_fest(slot);
    if (direkt != nullptr) *direkt = 0;
    if (direkt != nullptr && klasse_direkt(u, z.adr)) {
        *direkt = z.adr;
        rm(p, 0x8B, W64, f, fest_direkt_mem(u, z.adr + uint64_t(F_FREI)));
    } else if (z.adr != 0) {
        x_mov_r_imm(p, W64, k, int64_t(z.adr));
    } else {
        rm(p, 0x8B, W64, k, fest_mem(u, slot, k));
        x_test_rr(p, W64, k, k);
        liste_an(u, fehl, uint32_t(jcc_feld(u, CC_E)));
    }
    if (direkt == nullptr || *direkt == 0) rm(p, 0x8B, W64, f, m(k, F_FREI));
    uint32_t leer = CC_E;
    if (bsf_in != 0xFF) leer = niedrigstes_bit(p, bsf_in, f);
    else x_test_rr(p, W64, f, f);
    liste_an(u, fehl, uint32_t(jcc_feld(u, leer)));
    return z.zelle;
}

uint32_t niedrigstes_bit(Puf& p, uint32_t z, uint32_t f) {
    if (!bmi1()) {
        x_bsf_rr(p, W64, z, f);
        return CC_E;
    }
    x_tzcnt_rr(p, W64, z, f);
    return CC_B;
}

// PREFETCHW (CPUID 0x80000001, ECX bit 8): older processors without it may not take its opcode.
static bool prefetchw_da() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(0x80000001u, &a, &b, &c, &d) && (c & (1u << 8)) != 0;
}

// The lines of a cell fetched ahead at most (a larger cell's first ones), and how far ahead: two
// cells, or two lines for cells smaller than one.
constexpr uint64_t VOR_ZEILEN_MAX = 4;
constexpr uint64_t VOR_ZELLEN = 2;

// The next cell of the class whose AllocFast record is in register k (its free bits already in f,
// not zero) into register z: free bits as gc::alloc_fast leaves them (the taken word's allocation
// bits were set when it was taken). Uses t; f is kept. A known cell size of a power of two is a
// shift, another a multiplication by it. With BMI1 the lowest bit goes in one instruction.
void zelle_nehmen(JitUnit& u, uint32_t k, uint32_t f, uint32_t z, uint32_t t, uint64_t zelle, uint64_t direkt, bool bsf_da,
                  bool vorholen) {
    Puf& p = u.code;
    auto feld = [&](int32_t off) { return direkt != 0 ? fest_direkt_mem(u, direkt + uint64_t(off)) : m(k, off); };
    if (!bsf_da) (void)niedrigstes_bit(p, z, f);  // f is not zero here
    if (bmi1()) {
        x_blsr_rr(p, W64, t, f);
    } else {
        x_lea(p, W64, t, m(f, -1));
        alu_rr(p, ALU_AND, W64, t, f);
    }
    rm(p, 0x89, W64, t, feld(F_FREI));
    if (zelle != 0 && (zelle & (zelle - 1)) == 0) {
        shift_r_imm(p, EXT_SHL, W64, z, uint32_t(__builtin_ctzll(zelle)));
    } else {
        if (zelle != 0) x_mov_r_imm(p, W64, t, int64_t(zelle));
        else rm(p, 0x8B, W64, t, feld(F_ZELLE));
        x_imul_rr(p, W64, z, t);
    }
    x_add_r_m(p, W64, z, feld(F_BASIS));
    if (vorholen && zelle != 0) {
        const uint64_t abstand = VOR_ZELLEN * (zelle < 64 ? 64 : zelle), zeilen = (zelle + 63) / 64;
        static const bool prfchw = prefetchw_da();
        for (uint64_t i = 0; i < zeilen && i < VOR_ZEILEN_MAX; i++) {
            if (prfchw) x_prefetchw(p, m(z, int32_t(abstand + 64 * i)));
            else x_prefetcht0(p, m(z, int32_t(abstand + 64 * i)));
        }
    }
}

// The refusals of a make for want of cells (leer, its classes' records a and b), in the shared
// maker: the taken words refilled and the allocation tried again from nochmal, where RAX is the
// callee and RSI the site's entry; where nothing was taken (a collection due or under way), the
// helper's (fehl). Refusals of classes not known yet stay the caller's (ohne_zellen).
static void neu_nachfuellen(JitUnit& u, CpBuf& leer, uint64_t a, uint64_t b, uint64_t nochmal, CpBuf& fehl, CpBuf& ohne_zellen) {
    if (a == 0 || b == 0 || k(K_ZELLEN) == 0) {
        for (uint64_t i = 0; i < leer.len; i++) liste_an(u, ohne_zellen, leer.ptr[i]);
        return;
    }
    if (leer.len == 0) return;
    Puf& p = u.code;
    for (uint64_t i = 0; i < leer.len; i++) flicken_hier(u, leer.ptr[i]);
    // Three pushes behind the routine's return address keep RSP as aligned as the site has it.
    x_push_r(p, RAX);
    x_push_r(p, RSI);
    x_push_r(p, RSI);
    x_mov_r_imm(p, W64, RDI, int64_t(a));
    x_mov_r_imm(p, W64, RSI, int64_t(b));
    ruf_eintrag(u, K_ZELLEN);
    rr(p, 0x89, W32, RAX, RCX);
    x_pop_r(p, RSI);
    x_pop_r(p, RSI);
    x_pop_r(p, RAX);
    x_test_rr(p, W32, RCX, RCX);
    flicken(u, jcc_feld(u, CC_NE), nochmal);
    liste_an(u, fehl, uint32_t(jmp_feld(u)));
}

// The object maker's body, from its start (anfang, where a refill tries again): refusals before
// the prototype is found jump to a field in fehl, those for want of cells after it to one in
// ohne_zellen (RDI the prototype); the object made returns with RDI and ZF set.
static void neu_machen(JitUnit& u, CpBuf& fehl, CpBuf& ohne_zellen, uint64_t anfang) {
    const uint64_t obj_klasse = val::obj_short_class_slot();
    const uint64_t klein = val::table_class_slot(val::PROP_MAP_FIRST), gross = val::table_class_slot(val::PROP_ORDER_INLINE);
    Puf& p = u.code;
    auto nein = [&](uint32_t cc) { liste_an(u, fehl, uint32_t(jcc_feld(u, cc))); };
    auto gemacht = [&]() {
        alu_rr(p, ALU_XOR, W32, RCX, RCX);
        x_ret(p);
    };
    // Its "prototype" at the slot the site's entry remembers, the key still there: a data
    // property holding an object. No slot remembered (the word 0) wraps to 2^32 - 1, past
    // every table's cap.
    rm(p, 0x8B, W32, RCX, m(RSI, E_NEU));
    alu_r_imm(p, ALU_SUB, W32, RCX, 1);
    const uint64_t schluessel = k(K_KEY_PROTOTYPE);
    const bool schluessel_kurz = int64_t(schluessel) == int64_t(int32_t(schluessel));
    if (!schluessel_kurz) x_mov_r_imm(p, W64, R9, int64_t(schluessel));
    rm(p, 0x8B, W64, R8, m(RAX, O_PROPS));
    x_test_rr(p, W64, R8, R8);
    nein(CC_E);
    rm(p, 0x3B, W32, RCX, m(R8, M_CAP));
    nein(CC_AE);
    shift_r_imm(p, EXT_SHL, W64, RCX, 5);
    alu_rr(p, ALU_ADD, W64, RCX, R8);
    if (schluessel_kurz) alu_m_imm(p, ALU_CMP, W64, m(RCX, 0), int64_t(schluessel));
    else rm(p, 0x3B, W64, R9, m(RCX, 0));
    nein(CC_NE);
    x_test_m_imm(p, W8, m(RCX, P_ATTRS), int64_t(val::ATTR_ACCESSOR));
    nein(CC_NE);
    rm(p, 0x8B, W64, RDI, m(RCX, P_VALUE));
    if (bmi1()) {
        // TZCNT RDX, RDI: CF for the zero word, ZF for bit 0 set (a small integer).
        x_tzcnt_rr(p, W64, RDX, RDI);
        nein(CC_BE);
    } else {
        x_test_r_imm(p, W8, RDI, 1);
        nein(CC_NE);
        x_test_rr(p, W64, RDI, RDI);
        nein(CC_E);
    }
    alu_m_imm(p, ALU_CMP, W64, m(RDI, 0), int64_t(val::TAG_OBJECT));
    nein(CC_NE);
    // The prototype's size hint: 1-3 keys a table of 4 slots, 4-6 one of 8 (obj_new_sized's
    // cap_for); none, or one that is tallied, is the helper's. Less one, none wraps past six.
    x_movzx_r_m8(p, RCX, m(RDI, O_HINT));
    alu_r_imm(p, ALU_SUB, W32, RCX, 1);
    alu_r_imm(p, ALU_CMP, W32, RCX, 2);
    const uint64_t zu_gross = jcc_feld(u, CC_A);
    // Each make's refusals for want of cells, refilled behind the last one.
    CpBuf leer[4];
    uint64_t leer_tafel[4] = {klein, gross, gross, 0};
    for (CpBuf& l : leer) mem::cp_init(l);
    const uint64_t obj_adr = zellklasse_fest(obj_klasse).adr;
    auto nachfuellen = [&]() {
        for (uint32_t i = 0; i < 4; i++) {
            neu_nachfuellen(u, leer[i], obj_adr, zellklasse_sortiert(leer_tafel[i]).adr, anfang, fehl, ohne_zellen);
            mem::cp_free(leer[i]);
        }
    };
    machen(u, val::PROP_MAP_FIRST, obj_klasse, klein, leer[0]);
    gemacht();
    flicken_hier(u, zu_gross);
    alu_r_imm(p, ALU_CMP, W32, RCX, int64_t(val::PROTO_KEYS_FREE - 2));
    const uint64_t sechzehn = val::table_class_slot(VORLAGE_MAX);
    const uint64_t gezaehlt = sechzehn != 0 ? jcc_feld(u, CC_A) : 0;
    if (sechzehn == 0) nein(CC_A);
    machen(u, val::PROP_ORDER_INLINE, obj_klasse, gross, leer[1]);
    gemacht();
    // Seven keys or more: the object is tallied for the vote on its prototype's hint (sized_keys),
    // seven in a table of 8 slots, eight to eleven in one of 16. The hint's count about to wrap
    // (it halves then) and larger hints are the helper's, the prototype found.
    if (gezaehlt == 0) {
        nachfuellen();
        return;
    }
    flicken_hier(u, gezaehlt);
    constexpr uint64_t GEZAEHLT_MAX = 11;
    static_assert(tafel_fuer(val::PROTO_KEYS_FREE) == val::PROP_ORDER_INLINE && tafel_fuer(8) == VORLAGE_MAX &&
                      tafel_fuer(GEZAEHLT_MAX) == VORLAGE_MAX && tafel_fuer(GEZAEHLT_MAX + 1) > VORLAGE_MAX &&
                      val::OBJ_PRESIZE_MAX > GEZAEHLT_MAX,
                  "hints of seven keys take 8 slots, of eight to eleven 16");
    alu_r_imm(p, ALU_CMP, W32, RCX, int64_t(GEZAEHLT_MAX - 1));
    nein(CC_A);
    alu_m_imm(p, ALU_CMP, W8, m(RDI, O_MADE), 0xFF);
    liste_an(u, ohne_zellen, uint32_t(jcc_feld(u, CC_E)));
    alu_r_imm(p, ALU_CMP, W32, RCX, int64_t(val::PROTO_KEYS_FREE - 1));
    const uint64_t breit = jcc_feld(u, CC_A);
    machen(u, val::PROP_ORDER_INLINE, obj_klasse, gross, leer[2], true);
    gemacht();
    flicken_hier(u, breit);
    leer_tafel[3] = sechzehn;
    machen(u, VORLAGE_MAX, obj_klasse, sechzehn, leer[3], true);
    gemacht();
    nachfuellen();
}

bool neu_objekt_inline(JitUnit& u, CpBuf& fehl, CpBuf& bereit, CpBuf& fertig, uint64_t* ohne_flags) {
    *ohne_flags = 0;
    const uint64_t obj_klasse = val::obj_short_class_slot();
    const uint64_t klein = val::table_class_slot(val::PROP_MAP_FIRST), gross = val::table_class_slot(val::PROP_ORDER_INLINE);
    if (k(K_GC_STATUS) == 0 || k(K_KEY_PROTOTYPE) == 0 || obj_klasse == 0 || klein == 0 || gross == 0) return false;
    Puf& p = u.code;
    // A constructor made whole (its table holds its keys), no arrow.
    rm(p, 0x8B, W32, RCX, m(RAX, O_FLAGS));
    alu_r_imm(p, ALU_AND, W32, RCX, int64_t(val::FN_CONSTRUCTOR | val::FN_ARROW | val::FN_LAZY));
    alu_r_imm(p, ALU_CMP, W32, RCX, int64_t(val::FN_CONSTRUCTOR));
    liste_an(u, fehl, uint32_t(jcc_feld(u, CC_NE)));
    *ohne_flags = pos(u);
    // The making itself is the unit's shared routine; a refusal comes back with R8 set.
    routine_rufen(u, u.neu_rufe);
    liste_an(u, fertig, uint32_t(jcc_feld(u, CC_E)));
    liste_an(u, bereit, uint32_t(jmp_feld(u)));
    return true;
}

void neu_routine(JitUnit& u) {
    Puf& p = u.code;
    const uint64_t anfang = pos(u);
    for (uint64_t i = 0; i < u.neu_rufe.len; i++) flicken(u, u.neu_rufe.ptr[i], anfang);
    // Shared with later units only once every class it takes cells of is made: before, its
    // refusals for want of cells are the helper's, which a later unit's own maker refills.
    const uint64_t sechzehn = val::table_class_slot(VORLAGE_MAX);
    if (zellklasse_fest(val::obj_short_class_slot()).adr != 0 &&
        zellklasse_sortiert(val::table_class_slot(val::PROP_MAP_FIRST)).adr != 0 &&
        zellklasse_sortiert(val::table_class_slot(val::PROP_ORDER_INLINE)).adr != 0 &&
        (sechzehn == 0 || zellklasse_sortiert(sechzehn).adr != 0))
        bib_merken(u, BIB_NEU, anfang);
    CpBuf fehl, ohne_zellen;
    mem::cp_init(fehl);
    mem::cp_init(ohne_zellen);
    neu_machen(u, fehl, ohne_zellen, anfang);
    // Refused: R8 the prototype found (only the cells were missing) or 0, ZF clear.
    for (uint64_t i = 0; i < ohne_zellen.len; i++) flicken_hier(u, ohne_zellen.ptr[i]);
    rr(p, 0x89, W64, RDI, R8);
    const uint64_t zurueck = jmp_feld(u);
    for (uint64_t i = 0; i < fehl.len; i++) flicken_hier(u, fehl.ptr[i]);
    alu_rr(p, ALU_XOR, W32, R8, R8);
    flicken_hier(u, zurueck);
    alu_r_imm(p, ALU_OR, W32, RCX, 1);
    x_ret(p);
    mem::cp_free(fehl);
    mem::cp_free(ohne_zellen);
}

bool newobj_vorlage_inline(JitUnit& u, uint32_t a, uint32_t b, uint32_t c, uint32_t imm) {
    // The site's template (never seen by script; it grows once, from 4 slots to 8, when an object
    // made from it grows): a table of 4, 8 or 16 slots with one key for each value, slot j's value
    // word the index of its value. Its words are taken as they are now, the order list past the
    // slots of 16 too.
    const auto* kv = reinterpret_cast<const gc::GcVec*>(u.konstanten);
    if (kv == nullptr || imm >= gc::vec_len(kv) || c == 0 || b + c > 256 || k(K_GC_STATUS) == 0) return false;
    const val::JsObj* t = val::as_obj(gc::vec_get(kv, imm));
    if (t == nullptr || val::is_lazy_fn(t) || t->props == nullptr) return false;
    const val::PropTable* tm = t->props;
    const uint64_t cap = tm->cap;
    if ((cap != val::PROP_MAP_FIRST && cap != val::PROP_ORDER_INLINE && cap != VORLAGE_MAX) || tm->count != c)
        return false;
    const uint64_t obj_klasse = val::obj_short_class_slot(), tafel_klasse = val::table_class_slot(cap);
    if (obj_klasse == 0 || tafel_klasse == 0) return false;
    const uint64_t* tw = val::prop_slots(tm);
    uint32_t platz_wert[VORLAGE_MAX] = {};  // slot j: its value's register + 1, 0 none
    uint32_t werte = 0;
    for (uint64_t j = 1; j < cap; j++) {
        const uint64_t* e = tw + val::PROP_SLOT_WORDS * j;
        if (e[0] == val::KEY_EMPTY) continue;
        if (e[0] == val::KEY_DELETED || !val::is_smi(e[1]) || val::smi_int(e[1]) < 0 || val::smi_int(e[1]) >= int64_t(c))
            return false;
        platz_wert[j] = b + uint32_t(val::smi_int(e[1])) + 1;
        werte++;
    }
    if (werte != c) return false;
    Puf& p = u.code;
    const uint64_t wachen_vor = u.wachen.len, anfang = pos(u);
    rax_vergessen(u);
    const uint32_t o = realm_proto_zellen(u, val::PROTO_OBJECT, obj_klasse, tafel_klasse, true);
    // The template's words, each value word of a key's slot replaced by its value (the copy
    // obj_new_from_template makes); then the object.
    for (uint64_t w = 0; w < val::prop_table_bytes(cap) / 8; w++) {
        const uint64_t j = w / val::PROP_SLOT_WORDS;
        if (j != 0 && j < cap && w % val::PROP_SLOT_WORDS == 1 && platz_wert[j] != 0) {
            lade(u, RSI, platz_wert[j] - 1);
            rm(p, 0x89, W64, RSI, m(RDX, int32_t(8 * w)));
        } else {
            wort_speichern(u, RDX, int32_t(8 * w), tw[w], R9);
        }
    }
    x_mov_r_imm(p, W64, R9, int64_t(uint64_t(1) << 32));
    alu_rr(p, ALU_XOR, W32, R8, R8);
    // The value stores as the copy counts them: every slot but the header in the smallest size,
    // one a value in the other.
    // The version word's high half the object's own key bits: the template's.
    objekt_fuellen(u, c | uint64_t(t->own_seen) << 32, cap == val::PROP_MAP_FIRST ? cap - 1 : c, false, o);
    speichere(u, a, o);
    zellen_wieder(u, wachen_vor, anfang, zellklasse_fest(obj_klasse).adr, zellklasse_sortiert(tafel_klasse).adr);
    return true;
}

bool newobj_leer_inline(JitUnit& u, uint32_t a, uint32_t imm) {
    // A literal whose properties are put one by one after it (none, or a computed key or a named
    // value among them): obj_new_sized for imm keys on the object prototype, whose size hint
    // stays 0 (only prototypes with a prototype of their own keep one); a hint found set is the
    // executor's. No keys, no table; else the empty table of the size they take.
    const uint64_t n = imm < val::OBJ_PRESIZE_MAX ? imm : val::OBJ_PRESIZE_MAX;
    const uint64_t cap = tafel_fuer(n);
    const uint64_t obj_klasse = val::obj_short_class_slot();
    const uint64_t tafel_klasse = n != 0 ? val::table_class_slot(cap) : 0;
    if (obj_klasse == 0 || k(K_GC_STATUS) == 0 || (n != 0 && tafel_klasse == 0)) return false;
    Puf& p = u.code;
    const uint64_t wachen_vor = u.wachen.len, anfang = pos(u);
    rax_vergessen(u);
    realm_proto_laden(u, val::PROTO_OBJECT);
    alu_m_imm(p, ALU_CMP, W8, m(RDI, O_HINT), 0);
    wache(u, CC_NE);
    if (n != 0) {
        CpBuf fehl;
        mem::cp_init(fehl);
        machen(u, cap, obj_klasse, tafel_klasse, fehl);
        for (uint64_t i = 0; i < fehl.len; i++) liste_an(u, u.wachen, uint32_t(fehl.ptr[i]));
        mem::cp_free(fehl);
        speichere(u, a, RDI);
        zellen_wieder(u, wachen_vor, anfang, zellklasse_fest(obj_klasse).adr, zellklasse_sortiert(tafel_klasse).adr);
        return true;
    }
    uint64_t direkt = 0;
    const bool vorab = klasse_direkt(u, zellklasse_fest(obj_klasse).adr);
    const uint32_t o = vorab ? R10 : RCX;
    const uint64_t zelle = klasse_laden(u, obj_klasse, R10, R11, u.wachen, &direkt, vorab ? R10 : 0xFF);
    if (vorab && direkt == 0) u.fehler = 1;
    zelle_nehmen(u, R10, R11, o, R8, zelle, direkt, vorab);
    // The words init_words leaves: no table, class 0, flags OBJ_EXTENSIBLE; only the prototype
    // counted as a store.
    alu_rr(p, ALU_XOR, W32, R8, R8);
    x_mov_m_imm(p, W64, m(o, 0), int64_t(val::TAG_OBJECT));
    rm(p, 0x89, W64, RDI, m(o, 8));
    rm(p, 0x89, W64, R8, m(o, O_PROPS));
    x_mov_r_imm(p, W64, R9, int64_t(uint64_t(1) << 32));
    rm(p, 0x89, W64, R9, m(o, 24));
    for (int32_t d = 32; d < 64; d += 8) rm(p, 0x89, W64, R8, m(o, d));
    alu_m_imm(p, ALU_ADD, W64, fest_mem(u, reinterpret_cast<uint64_t>(&gc::heap) + H_ZAHL, R9), 1);
    speichere(u, a, o);
    zellen_wieder(u, wachen_vor, anfang, zellklasse_fest(obj_klasse).adr, 1);
    return true;
}

bool func_inline(JitUnit& u, uint32_t a, uint32_t b, uint32_t c, uint32_t imm) {
    const bool benannt = c == bc::FUNC_NAMED_EXPR;
    if (c != bc::FUNC_PLAIN && c != bc::FUNC_INFER_NAME && !benannt) return false;
    interp::FnVorlage v{};
    if (!interp::jit_fn_vorlage(imm, c == bc::FUNC_INFER_NAME, b, &v)) return false;
    const uint64_t klasse = val::obj_full_class_slot(), env_klasse = val::env_class_slot();
    if (klasse == 0 || k(K_GC_STATUS) == 0 || v.flags > 0xFFFFFFFFu) return false;
    // A named expression's scope holds its name's binding: its key must be made already.
    if (benannt && (v.name_plus1 == 0 || v.bind_key == 0 || env_klasse == 0)) return false;
    static_assert(sizeof(val::JsObjFull) == 96 && offsetof(val::JsObjFull, slot_a) == 64 &&
                      offsetof(val::JsObjFull, slot_c) == 72 && offsetof(val::JsObjFull, node) == 80 &&
                      offsetof(val::JsObjFull, native_id) == 88,
                  "the function object's words are written one by one");
    static_assert(sizeof(val::Env) == 192 && offsetof(val::Env, this_val) == 48 && offsetof(val::Env, kind) == 64 &&
                      offsetof(val::Env, key0) == 80 && offsetof(val::Env, flags0) == 112 && offsetof(val::Env, val0) == 144 &&
                      offsetof(val::Env, inline_n) == 176 && offsetof(val::Env, key_bits) == 184,
                  "the environment's words are written one by one");
    Puf& p = u.code;
    const uint64_t wachen_vor = u.wachen.len, anfang = pos(u);
    rax_vergessen(u);
    // Lazy function objects on (the stores into the fresh records take the barrier's plain path),
    // the realm's function prototype (realm_proto) and free cells of the classes: every refusal
    // comes before anything is taken.
    alu_m_imm(p, ALU_CMP, W32, fest_mem(u, reinterpret_cast<uint64_t>(interp::lazyfn_adr()), R8), 0);
    wache(u, CC_E);
    realm_proto_laden(u, val::PROTO_FUNCTION);
    uint64_t direkt = 0;
    const uint64_t zelle = klasse_laden(u, klasse, R10, R11, u.wachen, &direkt);
    if (benannt) {
        uint64_t env_direkt = 0;
        const uint64_t env_zelle = klasse_laden(u, env_klasse, R9, RDX, u.wachen, &env_direkt);
        zelle_nehmen(u, R9, RDX, RSI, R8, env_zelle, env_direkt);
    }
    zelle_nehmen(u, R10, R11, RCX, R8, zelle, direkt);
    // RSI = the closure environment: the frame's, or the named expression's scope made as
    // env_new_one makes it, its one binding holding the function.
    rm(p, 0x8B, W64, RDX, feld(R12, K_F_ENV));
    alu_rr(p, ALU_XOR, W32, R8, R8);
    if (benannt) {
        rm(p, 0x8B, W64, R9, feld(R13, K_R_UNDEF));
        rm(p, 0x89, W64, RDX, m(RSI, 0));
        for (int32_t d = 8; d < 48; d += 8) rm(p, 0x89, W64, R8, m(RSI, d));
        rm(p, 0x89, W64, R9, m(RSI, 48));
        static_assert(val::ENV_DECLARATIVE == 0, "kind and watched words zero");
        for (int32_t d = 56; d < 80; d += 8) rm(p, 0x89, W64, R8, m(RSI, d));
        wort_speichern(u, RSI, 80, v.bind_key, RDX);
        for (int32_t d = 88; d < 112; d += 8) rm(p, 0x89, W64, R8, m(RSI, d));
        x_mov_m_imm(p, W64, m(RSI, 112), int64_t(val::BIND_INITIALISED));
        for (int32_t d = 120; d < 144; d += 8) rm(p, 0x89, W64, R8, m(RSI, d));
        rm(p, 0x89, W64, RCX, m(RSI, 144));
        for (int32_t d = 152; d < 176; d += 8) rm(p, 0x89, W64, R9, m(RSI, d));
        x_mov_m_imm(p, W64, m(RSI, 176), 1);
        wort_speichern(u, RSI, 184, val::env_key_bit(v.bind_key), RDX);
    } else {
        rr(p, 0x89, W64, RDX, RSI);
    }
    // The object as lazy_fn_new and make_function_lazy leave it: the realm in place of its table,
    // the closure environment, the node and the name; the stores counted as the barrier's plain
    // path counts them (three, and the scope's four undefined values and its binding).
    static_assert(val::CLS_FUNCTION == 2, "class word");
    x_mov_m_imm(p, W64, m(RCX, 0), int64_t(val::TAG_OBJECT));
    rm(p, 0x89, W64, RDI, m(RCX, 8));
    rm(p, 0x89, W64, R13, m(RCX, O_PROPS));
    wort_speichern(u, RCX, 24, uint64_t(val::CLS_FUNCTION) | v.flags << 32, R9);
    rm(p, 0x89, W64, R8, m(RCX, O_ELEMS));
    rm(p, 0x89, W64, R8, m(RCX, 40));
    wort_speichern(u, RCX, O_LENGTH, v.length, R9);
    rm(p, 0x89, W64, R8, m(RCX, 56));
    rm(p, 0x89, W64, RSI, m(RCX, 64));
    rm(p, 0x89, W64, R8, m(RCX, 72));
    wort_speichern(u, RCX, 80, imm, R9);
    wort_speichern(u, RCX, 88, v.name_plus1, R9);
    alu_m_imm(p, ALU_ADD, W64, fest_mem(u, reinterpret_cast<uint64_t>(&gc::heap) + H_ZAHL, R9), benannt ? 8 : 3);
    speichere(u, a, RCX);
    if (benannt) zellen_wieder(u, wachen_vor, anfang, zellklasse_fest(klasse).adr, zellklasse_fest(env_klasse).adr);
    else zellen_wieder(u, wachen_vor, anfang, zellklasse_fest(klasse).adr, 1);
    return true;
}

bool newarr_inline(JitUnit& u, uint32_t a, uint32_t b, uint32_t c, uint32_t imm) {
    // The vector's storage follows its fields in one cell (vec_new_from's small case).
    const uint64_t cap = interp::bc_array_room(c, imm);
    if (cap <= 1) {
        // Room for one is no storage of its own: none at all before a first element (a spread
        // pushed after), the vector's last word for a single one.
        const uint64_t obj_klasse = val::obj_short_class_slot();
        if (obj_klasse == 0 || k(K_GC_STATUS) == 0 || b + c > 256) return false;
        if (c == 1 && (imm & bc::NEWARR_CONSTS)) g_ldk(u, b, imm & ~bc::NEWARR_CONSTS);
        const uint64_t wachen_vor = u.wachen.len, anfang = pos(u);
        rax_vergessen(u);
        leeres_array(u, a, obj_klasse, u.wachen, c == 1 ? b : 256);
        zellen_wieder(u, wachen_vor, anfang, zellklasse_fest(obj_klasse).adr,
                      zellklasse_fest(reinterpret_cast<uint64_t>(&gc::heap.fixed[gc::VEC_TYPE])).adr);
        return true;
    }
    if (cap > gc::VEC_INLINE_MAX && !(imm & bc::NEWARR_CONSTS)) {
        // Storage of its own (a long literal, its other elements pushed after it): the helper's,
        // which may collect.
        if (k(K_NEWARR) == 0 || b + c > 256) return false;
        rax_vergessen(u);
        rr(u.code, 0x89, W64, R13, RDI);
        rr(u.code, 0x89, W64, R12, RSI);
        x_mov_r_imm(u.code, W32, RDX, int64_t(b | c << 8));
        x_mov_r_imm(u.code, W32, RCX, int64_t(cap));
        ruf_eintrag(u, K_NEWARR);
        x_test_rr(u.code, W64, RAX, RAX);
        wache(u, CC_E);
        speichere(u, a, RAX);
        return true;
    }
    const uint64_t obj_klasse = val::obj_short_class_slot(), vec_klasse = gc::vec_inline_class_slot(cap);
    if (obj_klasse == 0 || vec_klasse == 0 || b + c > 256 || k(K_GC_STATUS) == 0) return false;
    static_assert(sizeof(gc::GcVec) == 32 && offsetof(gc::GcVec, len) == 8 && offsetof(gc::GcVec, cap) == 12 &&
                      offsetof(gc::GcVec, head) == 16 && offsetof(gc::GcVec, kind) == 20 && offsetof(gc::GcVec, one) == 24,
                  "the vector's words are written one by one");
    // A literal of literals: its small-integer constants are stored as they are; the others go
    // through the registers the compiler kept for them, loaded before anything is taken.
    const auto* kv = reinterpret_cast<const gc::GcVec*>(u.konstanten);
    const bool konst = (imm & bc::NEWARR_CONSTS) != 0;
    const uint32_t k0 = imm & ~bc::NEWARR_CONSTS;
    auto konst_smi = [&](uint32_t i) {
        return konst && kv != nullptr && uint64_t(k0) + i < gc::vec_len(kv) && val::is_smi(gc::vec_get(kv, k0 + i));
    };
    if (konst)
        for (uint32_t i = 0; i < c; i++)
            if (!konst_smi(i)) g_ldk(u, b + i, k0 + i);
    Puf& p = u.code;
    const uint64_t wachen_vor = u.wachen.len, anfang = pos(u);
    rax_vergessen(u);
    const uint32_t o = realm_proto_zellen(u, val::PROTO_ARRAY, obj_klasse, vec_klasse, true);
    // RDX the vector: its storage behind its fields, the elements, zeros to the end.
    x_lea(p, W64, RSI, m(RDX, int32_t(sizeof(gc::GcVec))));
    rm(p, 0x89, W64, RSI, m(RDX, 0));
    wort_speichern(u, RDX, 8, uint64_t(c) | uint64_t(cap) << 32, R9);
    wort_speichern(u, RDX, 16, uint64_t(gc::VEC_REFS) << 32, R9);  // head 0
    alu_rr(p, ALU_XOR, W32, R8, R8);
    rm(p, 0x89, W64, R8, m(RDX, 24));
    for (uint32_t i = 0; i < cap; i++) {
        if (i < c && konst_smi(i)) {
            wort_speichern(u, RDX, int32_t(32 + 8 * i), gc::vec_get(kv, k0 + i), R9);
        } else if (i < c) {
            lade(u, RSI, b + i);
            rm(p, 0x89, W64, RSI, m(RDX, int32_t(32 + 8 * i)));
        } else {
            rm(p, 0x89, W64, R8, m(RDX, int32_t(32 + 8 * i)));
        }
    }
    // Register o the array: its class, no table, the vector and the length; the stores counted
    // as array_new_from's (the elements, the vector's storage, the prototype and the vector).
    array_kopf(u, c, o);
    alu_m_imm(p, ALU_ADD, W64, fest_mem(u, reinterpret_cast<uint64_t>(&gc::heap) + H_ZAHL, R9), int64_t(c + 3));
    speichere(u, a, o);
    zellen_wieder(u, wachen_vor, anfang, zellklasse_fest(obj_klasse).adr, zellklasse_sortiert(vec_klasse).adr);
    return true;
}

bool apush_inline(JitUnit& u, uint32_t a, uint32_t b) {
    // The array newarr made in register a, with room for its every element: the value goes in
    // behind the last, outside any collection phase (the barrier's plain path, counted as
    // vec_push counts it). No room left (a spread before it filled it), or no storage at all,
    // is the executor's.
    if (a >= 256 || b >= 256) return false;
    Puf& p = u.code;
    rax_vergessen(u);
    alu_m_imm(p, ALU_CMP, W64, fest_mem(u, reinterpret_cast<uint64_t>(&gc::heap) + H_MARKING, R8), 0);
    wache(u, CC_NE);
    lade(u, RCX, a);
    x_test_r_imm(p, W8, RCX, 1);
    wache(u, CC_NE);
    x_test_rr(p, W64, RCX, RCX);
    wache(u, CC_E);
    alu_m_imm(p, ALU_CMP, W64, m(RCX, 0), int64_t(val::TAG_OBJECT));
    wache(u, CC_NE);
    rm(p, 0x8B, W64, RDX, m(RCX, O_ELEMS));
    x_test_rr(p, W64, RDX, RDX);
    wache(u, CC_E);
    rm(p, 0x8B, W32, RSI, m(RDX, V_HEAD));
    x86::x_add_r_m(p, W32, RSI, m(RDX, V_LEN));
    rm(p, 0x3B, W32, RSI, m(RDX, V_CAP));
    wache(u, CC_AE);
    rm(p, 0x8B, W64, R8, m(RDX, V_DATA));
    lade(u, R9, b);
    rm(p, 0x89, W64, R9, mem_index(R8, RSI, 8, 0));
    alu_m_imm(p, ALU_ADD, W32, m(RDX, V_LEN), 1);
    alu_m_imm(p, ALU_ADD, W64, m(RCX, O_LENGTH), 1);
    alu_m_imm(p, ALU_ADD, W64, fest_mem(u, reinterpret_cast<uint64_t>(&gc::heap) + H_ZAHL, R9), 1);
    return true;
}

bool neu_array_inline(JitUnit& u, uint32_t a, uint32_t b, uint32_t c, CpBuf& anders, uint64_t* fertig) {
    *fertig = 0;
    const uint64_t obj_klasse = val::obj_short_class_slot();
    if (c != 0 || obj_klasse == 0 || k(K_GC_STATUS) == 0) return false;
    Puf& p = u.code;
    // The callee is this realm's Array itself (a reassigned global, another realm's Array or a
    // subclass's new.target all differ), so its prototype is the realm's array prototype: its
    // "prototype" can be neither written nor reconfigured.
    lade(u, RAX, b);
    rm(p, 0x3B, W64, RAX, m(R13, R_ARRAY_CTOR));
    liste_an(u, anders, uint32_t(jcc_feld(u, CC_NE)));
    leeres_array(u, a, obj_klasse, anders);
    *fertig = jmp_feld(u);
    return true;
}

}  // namespace jit

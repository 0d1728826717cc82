// The JIT's inline property reads: the named read cache with its own and prototype probes and
// memos, its second chance, the embedded reads of a read chain, length reads and the property
// routines shared by a unit's reads.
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

constexpr int32_t G_INSN = 32;

}  // namespace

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

void objekt_kopf(JitUnit& u, uint32_t o, bool regexp, CpBuf* andere, CpBuf* kein_objekt) {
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

namespace {

// r = the memo stamp: the epoch plus the collection count. Both only grow, so an equal sum means
// neither moved: no watched object changed and no collection could have reused an address. The
// epoch is never 0, so an empty entry never matches. t is spent.
void merk_stempel(JitUnit& u, uint32_t r, uint32_t t) {
    mov_rm(u, r, fest_mem(u, k(K_EPOCHE), r));
    x86::x_add_r_m(u.code, W64, r, fest_mem(u, k(K_GC_ZAEHLER), t));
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

}  // namespace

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

void getp_leer(JitUnit& u, uint32_t a, uint32_t b, uint32_t key, uint32_t slot, uint64_t merk) {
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

void eigen_am_platz(JitUnit& u, uint32_t obj, const uint32_t* w) {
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
void kalt_merken(JitUnit& u, uint32_t art, const uint32_t* felder, uint64_t n,
                        const uint32_t (&werte)[KALT_WERTE]) {
    liste_an(u, u.kalt_liste, art);
    liste_an(u, u.kalt_liste, uint32_t(n));
    for (uint64_t i = 0; i < n; i++) liste_an(u, u.kalt_liste, felder[i]);
    liste_an(u, u.kalt_liste, uint32_t(pos(u)));
    liste_an(u, u.kalt_liste, uint32_t(u.stubs.len / STUB_WORTE));
    liste_an(u, u.kalt_liste, uint32_t(u.akt));
    for (uint32_t v : werte) liste_an(u, u.kalt_liste, v);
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
        mov32_rm(u, RCX, m(RAX, S_LEN));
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

}  // namespace jit

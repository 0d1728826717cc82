// The driver's emit helpers: loads and stores through the register kept in RAX, jumps and their
// patching, guards, slow paths and exits, the conditional jumps of the bytecode's branches, and
// the passes over a finished unit's code (jumps shortened, a last store taken back).
#include <cstddef>
#include <utility>

#include "foundation/gc.h"
#include "js/bytecode/bc.h"
#include "js/bytecode/bc_cc.h"
#include "js/interp/builtin_ids.h"
#include "js/bytecode/interp_bc.h"
#include "js/jit/jit_intern.h"
#include "js/jit/jit_uebersetzen_intern.h"
#include "js/objects/typed.h"
#include "js/value/val.h"
#include "platform/sys.h"

namespace jit {

using namespace x86;

namespace {

}  // namespace

// The back-edge check and the backward jump to ziel behind it: the budget step, and the
// executor's where it is due.
void kante_pruefen(JitUnit& u, uint64_t ziel) {
    Puf& p = u.code;
    budget_schritt(u, RBP);
    sprung_bc(u, CC_NE, ziel, false);
    x86::rr(p, 0x89, W64, R13, RDI);
    x86::rr(p, 0x89, W64, R12, RSI);
    ruf_eintrag(u, k(K_RUF_BUDGET) != 0 ? K_RUF_BUDGET : K_KANTE);
    x86::x_test_rr(p, W32, RAX, RAX);
    zum_status(u, CC_NE);
    sprung_bc(u, 0, ziel, true);
}

namespace {

}  // namespace

// A taken jump to k: direct when inside the range (resolved after the last instruction), an exit
// stub returning k otherwise.
void g_wahrheit(JitUnit& u, bool bei_wahr, uint32_t r, uint64_t ziel, bool kante) {
    Puf& p = u.code;
    CpBuf genommen, weiter;
    mem::cp_init(genommen);
    mem::cp_init(weiter);
    auto nach = [&](CpBuf& l, uint32_t cc) { liste_an(u, l, uint32_t(cc == 0xFF ? jmp_feld(u) : jcc_feld(u, cc))); };
    auto ja = [&](uint32_t cc) {
        if (kante) nach(genommen, cc);
        else sprung_bc(u, cc, ziel, cc == 0xFF);
    };
    lade(u, RAX, r);
    x86::rr(p, 0x39, W64, R15, RAX);  // CMP RAX, R15
    if (bei_wahr) nach(weiter, CC_E);
    else ja(CC_E);
    x86::rr(p, 0x39, W64, R14, RAX);
    if (bei_wahr) ja(CC_E);
    else nach(weiter, CC_E);
    // Any other value through the unit's ToBoolean routine.
    wahr_ruf(u);
    ja(bei_wahr ? CC_NE : CC_E);
    if (kante) {
        nach(weiter, 0xFF);
        for (uint64_t i = 0; i < genommen.len; i++) flicken_hier(u, genommen.ptr[i]);
        kante_pruefen(u, ziel);
    }
    for (uint64_t i = 0; i < weiter.len; i++) flicken_hier(u, weiter.ptr[i]);
    mem::cp_free(genommen);
    mem::cp_free(weiter);
}

namespace {

}  // namespace

// jnul: to ziel when register r holds undefined or null (bei_nicht false), or when it holds
// neither (bei_nicht true). The zero word reads as undefined, a small integer as neither.
void g_jnul(JitUnit& u, bool bei_nicht, uint32_t r, uint64_t ziel) {
    Puf& p = u.code;
    lade(u, RAX, r);
    x86::x_test_r_imm(p, W8, RAX, 1);
    if (bei_nicht) {
        sprung_bc(u, CC_NE, ziel, false);
        x86::x_test_rr(p, W64, RAX, RAX);
        const uint64_t weiter = jcc_feld(u, CC_E);
        x86::alu_m_imm(p, ALU_CMP, W64, x86::mem_disp(RAX, 0), int64_t(val::TAG_NULL));
        sprung_bc(u, CC_A, ziel, false);
        flicken_hier(u, weiter);
    } else {
        const uint64_t weiter = jcc_feld(u, CC_NE);
        x86::x_test_rr(p, W64, RAX, RAX);
        sprung_bc(u, CC_E, ziel, false);
        x86::alu_m_imm(p, ALU_CMP, W64, x86::mem_disp(RAX, 0), int64_t(val::TAG_NULL));
        sprung_bc(u, CC_BE, ziel, false);
        flicken_hier(u, weiter);
    }
}

namespace {

}  // namespace

// A jump that lands on an unconditional jump of the unit goes to that one's target itself (a few
// steps, so that a ring of jumps ends). Only the jumps jcc_feld and jmp_feld emitted are followed
// and changed: their fields hold their targets once the code is complete, while the placement
// still fills the others (calls and jumps into earlier units' routines).
void spruenge_kuerzen(JitUnit& u) {
    if (unit_status(u) != STATUS_OK) return;
    uint8_t* c = x86::puf_okt(u.code);
    const uint64_t n = x86::puf_len(u.code);
    const CpBuf& l = u.sprung_felder;
    auto ziel_von = [&](uint64_t f) { return uint64_t(int64_t(f + 4) + int32_t(mem::ld32(c + f, 0))); };
    // Whether a jmp_feld jump begins at t.
    auto ist_jmp = [&](uint64_t t) {
        if (t + 5 > n || c[t] != 0xE9) return false;
        uint64_t lo = 0, hi = l.len;
        while (lo < hi) {
            const uint64_t mid = (lo + hi) / 2;
            if (l.ptr[mid] < t + 1) lo = mid + 1;
            else hi = mid;
        }
        return lo < l.len && l.ptr[lo] == t + 1;
    };
    for (uint64_t i = 0; i < l.len; i++) {
        const uint64_t f = l.ptr[i];
        if (f + 4 > n) continue;
        const uint64_t t = ziel_von(f);
        if (t >= n || c[t] != 0xE9) continue;  // the common case: no jump there
        uint64_t neu = t;
        for (uint32_t schritt = 0; schritt < 8 && ist_jmp(neu); schritt++) neu = ziel_von(neu + 1);
        if (neu != t && neu < n) mem::st32(c + f, 0, uint32_t(int64_t(neu) - int64_t(f + 4)));
    }
}

namespace {

}  // namespace

// The lengths of the lists that record every way a reader may leave its straight line for code
// that reads the frame: guards (a stub no guard reaches is never run), cold blocks, exits, jumps
// and calls of shared routines.
uint64_t leser_summe(const JitUnit& u) {
    uint64_t n = 0;
    for (const CpBuf* l : {&u.bc_spruenge, &u.ausgaenge, &u.status_ausgaenge, &u.kalt_liste, &u.xmm_spruenge, &u.fern,
                           &u.wahr_rufe, &u.ruf_rufe, &u.nativ_rufe, &u.kalt_rufe, &u.name_rufe, &u.zell_rufe,
                           &u.proto_rufe, &u.eigen_rufe, &u.proto_merk_rufe, &u.ta_rufe, &u.merk_rufe, &u.zahl_rufe,
                           &u.verketten_rufe, &u.zeichen_rufe, &u.sonde_rufe, &u.schluessel_rufe, &u.fehlt_rufe,
                           &u.anfuegen_rufe, &u.hk_rufe, &u.neu_rufe, &u.weiter_rufe})
        n += l->len;
    return n;
}

namespace {

// Those and the lists of fields patched later: a result store left out must be the last thing its
// instruction emitted, other than its stubs and their guard fields.
uint64_t erzeuger_summe(const JitUnit& u) {
    return leser_summe(u) + u.konst_felder.len + u.sprung_felder.len + u.rax_felder.len + u.rax_marken.len;
}

}  // namespace


// Whether the code from von to the guard whose jump field is at feld leaves RAX as it was: every
// instruction on the way one of the few a reader emits before its tests that writes no RAX.
bool rax_bleibt(const JitUnit& u, uint64_t von, uint64_t feld) {
    const uint8_t* c = x86::puf_okt(u.code);
    uint64_t q = von;
    while (q < feld) {
        if (feld + 4 > pos(u)) return false;
        // The guard itself: jcc rel32 or jmp rel32.
        if (c[q] == 0x0F && (c[q + 1] & 0xF0) == 0x80) {
            if (q + 2 == feld) return true;
            q += 6;
            continue;
        }
        if (c[q] == 0xE9) {
            if (q + 1 == feld) return true;
            q += 5;
            continue;
        }
        if (c[q] == 0xA8) { q += 2; continue; }  // test al, imm8
        if (c[q] == 0xF6 && (c[q + 1] == 0xC1 || c[q + 1] == 0xC2)) { q += 3; continue; }  // test cl/dl, imm8
        if (c[q] == 0x84 && c[q + 1] == 0xC0) { q += 2; continue; }  // test al, al
        if (c[q] != 0x48) return false;
        const uint8_t o = c[q + 1], mrm = c[q + 2];
        // mov rcx/rdx, rax; and/or/xor rdx, rcx or rax; test rax, rax
        if ((o == 0x89 && (mrm == 0xC1 || mrm == 0xC2)) || ((o == 0x21 || o == 0x09 || o == 0x31) && (mrm == 0xCA || mrm == 0xC2)) ||
            (o == 0x85 && mrm == 0xC0)) {
            q += 3;
            continue;
        }
        // mov rcx/rdx, [rbx + disp8 / disp32]
        if (o == 0x8B && (mrm == 0x4B || mrm == 0x53)) { q += 4; continue; }
        if (o == 0x8B && (mrm == 0x8B || mrm == 0x93)) { q += 7; continue; }
        return false;
    }
    return false;
}

namespace {

}  // namespace

// Takes back the store of register t1 - 1 from RAX that the instruction just translated emitted
// last, when nothing recorded since depends on its bytes: its slow-path stubs come back to where
// it ended (now the store's start), and the path ends that land there are moved with it.
bool speicher_kuerzen(JitUnit& u, uint32_t t1) {
    const uint64_t ende = pos(u), neu = u.speicher_anfang;
    if (u.speicher_reg != t1 || u.speicher_ende != ende || !rax_hat(u, t1 - 1) || u.rax_fremd == ende ||
        u.wachen.len != 0 || u.kalt_liste.len < u.speicher_kalt ||
        erzeuger_summe(u) - (u.kalt_liste.len - u.speicher_kalt) != u.speicher_summe || u.kopf_feld != 0 ||
        u.kette_feld != 0 || u.tafel_feld != 0 || u.lauf_feld != 0 || u.kette_fern != 0 ||
        (u.hier_pos == ende && u.hier_n >= 8))
        return false;
    // Double paths in cold blocks store the result themselves before they come back.
    if (!kalt_zahl_zurueck(u, u.speicher_kalt, ende, 0)) return false;
    const uint64_t m = u.rax_marken.len;
    if (m >= 2 && u.rax_marken.ptr[m - 2] >= neu) return false;
    for (uint64_t f = u.speicher_fix; f + 1 < u.stub_fix.len; f += 2)
        if (u.stub_fix.ptr[f] >= neu) return false;
    for (uint64_t s = u.speicher_stubs; s + STUB_WORTE <= u.stubs.len; s += STUB_WORTE)
        if (u.stubs.ptr[s + 3] != ende) return false;
    for (uint64_t s = u.speicher_stubs; s + STUB_WORTE <= u.stubs.len; s += STUB_WORTE) u.stubs.ptr[s + 3] = uint32_t(neu);
    kalt_zahl_zurueck(u, u.speicher_kalt, ende, neu);
    u.code.b.len = neu;
    if (u.hier_pos == ende) {
        for (uint32_t e = 0; e < u.hier_n; e++)
            x86::puf_setd(u.code, u.hier_felder[e], uint32_t(int64_t(neu) - int64_t(u.hier_felder[e] + 4)));
        u.hier_pos = neu;
    }
    u.rax_pos = neu;
    u.speicher_reg = 0;
    return true;
}

namespace {

}  // namespace


// ---- Emit helpers

namespace {


bool rax_haelt(const JitUnit& u) { return u.rax_reg != 0 && u.rax_pos == pos(u); }

// The second word of the pair whose first is `key` in a list of pairs sorted by their first
// words, 0 when there is none.
uint32_t paar_suchen(const CpBuf& l, uint64_t key) {
    uint64_t lo = 0, hi = l.len / 2;
    while (lo < hi) {
        const uint64_t mid = (lo + hi) / 2;
        if (l.ptr[2 * mid] < key) lo = mid + 1;
        else hi = mid;
    }
    return lo < l.len / 2 && l.ptr[2 * lo] == key ? l.ptr[2 * lo + 1] : 0;
}

}  // namespace


uint32_t rax_marke(const JitUnit& u, uint64_t off) {
    const uint32_t marke = paar_suchen(u.rax_marken, off);
    if (marke != 0 || u.rax_durch.len == 0 || off + 5 > pos(u)) return marke;
    // A jump there whose landing kept RAX because that jump brought it.
    if (x86::puf_okt(u.code)[off] != 0xE9) return 0;
    for (uint64_t i = 0; i + 1 < u.rax_durch.len; i += 2)
        if (u.rax_durch.ptr[i] == off + 1) return u.rax_durch.ptr[i + 1];
    return 0;
}

void rax_vergessen(JitUnit& u) {
    u.rax_reg = 0;
    u.rax_fremd = pos(u);
}
bool rax_hat(const JitUnit& u, uint32_t r) { return rax_haelt(u) && u.rax_reg == r + 1; }
// Every landing here either keeps RAX or marks the offset (flicken).
bool erreichbar(const JitUnit& u) { return u.sprung_ende != pos(u) || u.rax_fremd == pos(u) || rax_haelt(u); }

// A load of RAX that finds it equal to the register already emits nothing; the offset is
// remembered so that every jump landing there is checked to bring the same (the slow-path stubs
// load it before their jump back).
// A load of another register from it is a move, which leaves RAX held.
void lade(JitUnit& u, uint32_t r, uint32_t bcreg) {
    if (rax_haelt(u) && u.rax_reg == bcreg + 1) {
        const uint64_t n = u.rax_marken.len;
        if (n < 2 || u.rax_marken.ptr[n - 2] != uint32_t(pos(u))) {
            liste_an(u, u.rax_marken, uint32_t(pos(u)));
            liste_an(u, u.rax_marken, bcreg + 1);
        }
        if (r != RAX) {
            x86::x_mov_rr(u.code, W64, r, RAX);
            u.rax_pos = pos(u);
        }
        return;
    }
    if (u.weg_reg == bcreg + 1) u.weg_verletzt = 1;
    x86::rm(u.code, 0x8B, W64, r, reg_mem(bcreg));
    if (r == RAX) {
        u.rax_reg = bcreg + 1;
        u.rax_pos = pos(u);
    }
}
void speichere(JitUnit& u, uint32_t bcreg, uint32_t r) {
    const uint64_t anfang = pos(u);
    x86::rm(u.code, 0x89, W64, r, reg_mem(bcreg));
    if (u.weg_reg == bcreg + 1) u.weg_reg = 0;  // the word is whole again
    if (r == RAX) {
        u.rax_reg = bcreg + 1;
        u.rax_pos = pos(u);
        const uint64_t i = (u.akt - u.start) / 2;
        if (u.akt >= u.start && i < u.speicher_weg.len && u.speicher_weg.ptr[i] == bcreg + 1) {
            u.speicher_anfang = anfang;
            u.speicher_ende = pos(u);
            u.speicher_reg = bcreg + 1;
            u.speicher_summe = erzeuger_summe(u);
            u.speicher_stubs = u.stubs.len;
            u.speicher_fix = u.stub_fix.len;
            u.speicher_kalt = u.kalt_liste.len;
        }
    }
}
void lade_feld(JitUnit& u, uint32_t r, uint32_t basis, int32_t disp) {
    x86::rm(u.code, 0x8B, W64, r, x86::mem_disp(basis, disp));
}

// A guard's jump, to its stub, is cold: it is left out of the jumps spruenge_kuerzen shortens.
static uint64_t jcc_ungelistet(JitUnit& u, uint32_t cc) {
    const bool haelt = rax_haelt(u);
    x86::puf_wort(u.code, 0x0F | uint64_t(0x80 + (cc & 15)) << 8, 6);
    if (haelt) {
        liste_an(u, u.rax_felder, uint32_t(pos(u) - 4));
        liste_an(u, u.rax_felder, u.rax_reg);
        u.rax_pos = pos(u);
    }
    return pos(u) - 4;
}

uint64_t jcc_feld(JitUnit& u, uint32_t cc) {
    const bool haelt = rax_haelt(u);
    x86::puf_wort(u.code, 0x0F | uint64_t(0x80 + (cc & 15)) << 8, 6);
    liste_an(u, u.sprung_felder, uint32_t(pos(u) - 4));
    if (haelt) {
        liste_an(u, u.rax_felder, uint32_t(pos(u) - 4));
        liste_an(u, u.rax_felder, u.rax_reg);
        u.rax_pos = pos(u);
    }
    return pos(u) - 4;
}

uint64_t jmp_feld(JitUnit& u) {
    const bool haelt = rax_haelt(u);
    x86::puf_wort(u.code, 0xE9, 5);
    liste_an(u, u.sprung_felder, uint32_t(pos(u) - 4));
    if (haelt) {
        liste_an(u, u.rax_felder, uint32_t(pos(u) - 4));
        liste_an(u, u.rax_felder, u.rax_reg);
    }
    u.sprung_ende = pos(u);
    return pos(u) - 4;
}

// A jump patched to a jump already emitted (a stub's way back to the jump behind its fast path)
// goes on to that one's landing: where the landing kept RAX because that jump brought it, this one
// must bring it too, else the unit fails.
static void rax_durch_pruefen(JitUnit& u, uint64_t field, uint64_t target) {
    if (target + 6 > pos(u) || u.rax_durch.len == 0) return;
    const uint8_t* c = x86::puf_okt(u.code);
    const uint64_t weiter = c[target] == 0xE9 ? target + 1 : c[target] == 0x0F && (c[target + 1] & 0xF0) == 0x80 ? target + 2 : 0;
    if (weiter == 0) return;
    const uint32_t bringt = paar_suchen(u.rax_felder, weiter);
    if (bringt == 0 || bringt == paar_suchen(u.rax_felder, field)) return;
    for (uint64_t i = 0; i + 1 < u.rax_durch.len; i += 2)
        if (u.rax_durch.ptr[i] == weiter) u.fehler = 1;
}

// A jump landing on the straight line's RAX offset without that register ends it; one landing
// where a load was left out without it fails the unit (never made executable).
void flicken(JitUnit& u, uint64_t field, uint64_t target) {
    x86::puf_setd(u.code, field, uint32_t(int64_t(target) - int64_t(field + 4)));
    if (target < pos(u)) rax_durch_pruefen(u, field, target);
    if (target == pos(u) && !rax_haelt(u)) {
        // Where nothing falls through, the first jump to land gives RAX (every later one must
        // bring the same or ends it); one without it leaves it forgotten here.
        const uint32_t traegt = paar_suchen(u.rax_felder, field);
        if (traegt != 0 && u.sprung_ende == pos(u) && u.rax_fremd != pos(u) && rax_marke(u, target) == 0) {
            u.rax_reg = traegt;
            u.rax_pos = pos(u);
            liste_an(u, u.rax_durch, uint32_t(field));
            liste_an(u, u.rax_durch, traegt);
            return;
        }
        u.rax_fremd = pos(u);
    }
    const bool hier = target == pos(u) && rax_haelt(u);
    const uint64_t n = u.rax_marken.len;
    if (!hier && (n == 0 || target > u.rax_marken.ptr[n - 2])) return;
    const uint32_t marke = rax_marke(u, target);
    if (!hier && marke == 0) return;
    const uint32_t traegt = paar_suchen(u.rax_felder, field);
    if (hier && traegt != u.rax_reg) {
        u.rax_reg = 0;
        u.rax_fremd = pos(u);
    } else if (hier) {
        liste_an(u, u.rax_durch, uint32_t(field));
        liste_an(u, u.rax_durch, traegt);
    }
    if (marke != 0 && traegt != marke) u.fehler = 1;
}
void flicken_hier(JitUnit& u, uint64_t field) {
    const uint64_t hier = pos(u);
    flicken(u, field, hier);
    if (u.hier_pos != hier) {
        u.hier_pos = hier;
        u.hier_n = 0;
    }
    if (u.hier_n < 8) u.hier_felder[u.hier_n++] = field;
}

// The jump past the next access's object test (kopf_feld). The path ends filled with this offset
// go to its target themselves, one jump fewer each; the jump stays for the straight line.
uint64_t kopf_sprung(JitUnit& u) {
    u.kopf_zuvor_n = 0;
    u.kopf_bis = 0;
    if (u.hier_pos == pos(u))
        for (uint32_t i = 0; i < u.hier_n; i++) u.kopf_zuvor[u.kopf_zuvor_n++] = u.hier_felder[i];
    return jmp_feld(u);
}
void kopf_flicken(JitUnit& u, uint64_t target) {
    const bool hier = target == ~uint64_t(0);
    if (hier) flicken_hier(u, u.kopf_feld);
    else flicken(u, u.kopf_feld, target);
    for (uint32_t i = 0; i < u.kopf_zuvor_n; i++) {
        if (hier) flicken_hier(u, u.kopf_zuvor[i]);
        else flicken(u, u.kopf_zuvor[i], target);
    }
    u.kopf_feld = 0;
    u.kopf_zuvor_n = 0;
}

// The jump of an inline add into the next one's (kette_feld) that the next instruction did not
// take: to its start, or here.
void kette_flicken(JitUnit& u, uint64_t target) {
    if (target == ~uint64_t(0)) flicken_hier(u, u.kette_feld);
    else flicken(u, u.kette_feld, target);
    u.kette_feld = 0;
}

void ruf_eintrag(JitUnit& u, uint32_t entry) {
    const uint64_t ziel = k(entry);
    if (u.code.ort != 0 && ziel != 0) {
        const int64_t d = int64_t(ziel - (u.code.ort + pos(u) + 5));
        if (d >= INT32_MIN && d <= INT32_MAX) {
            x86::x_call_rel32(u.code, int32_t(d));
            return;
        }
    }
    x86::x_mov_r_imm(u.code, W64, RAX, int64_t(ziel));
    x86::x_call_r(u.code, RAX);
}

void wahr_ruf(JitUnit& u) {
    const uint8_t ruf[5] = {0xE8, 0, 0, 0, 0};
    x86::puf_bytes(u.code, ruf, 5);
    liste_an(u, u.wahr_rufe, uint32_t(pos(u) - 4));
}

void wache(JitUnit& u, uint32_t cc) { liste_an(u, u.wachen, uint32_t(jcc_ungelistet(u, cc))); }
void wache_jmp(JitUnit& u) { liste_an(u, u.wachen, uint32_t(jmp_feld(u))); }

// The proof word of the instruction's slow-path stub: 1 + the register proved an object, with
// STUB_KLASSE when its class is proved too.
static uint32_t beweis_wort(const JitUnit& u) { return u.objekt_beweis | (u.klasse_beweis ? STUB_KLASSE : 0); }
// Its small-integer word: 1 + the register proved one, with STUB_BEREICH when its range is proved too.
static uint32_t smi_wort(const JitUnit& u) { return u.smi_beweis | (u.bereich_beweis ? STUB_BEREICH : 0); }

void langsam(JitUnit& u, uint32_t w, uint32_t imm, uint64_t next) {
    const uint32_t index = uint32_t(u.stubs.len / STUB_WORTE);
    for (uint32_t v : {w, imm, uint32_t(next), uint32_t(pos(u)), 0u, 0u, beweis_wort(u), smi_wort(u)}) liste_an(u, u.stubs, v);
    for (uint64_t i = 0; i < u.wachen.len; i++) {
        liste_an(u, u.stub_fix, u.wachen.ptr[i]);
        liste_an(u, u.stub_fix, index);
    }
    u.wachen.len = 0;
}

void langsam_zweit(JitUnit& u, uint32_t w, uint32_t imm, uint64_t next, uint32_t art) {
    const uint32_t index = uint32_t(u.stubs.len / STUB_WORTE);
    for (uint32_t v : {w, imm, uint32_t(next), uint32_t(pos(u)), art, ZWEIT_MARKE, beweis_wort(u), smi_wort(u)}) liste_an(u, u.stubs, v);
    for (uint64_t i = 0; i < u.wachen.len; i++) {
        liste_an(u, u.stub_fix, u.wachen.ptr[i]);
        liste_an(u, u.stub_fix, index);
    }
    u.wachen.len = 0;
}

void sprung_bc(JitUnit& u, uint32_t cc, uint64_t ziel, bool unbedingt) {
    const uint64_t f = unbedingt ? jmp_feld(u) : jcc_feld(u, cc);
    liste_an(u, u.bc_spruenge, uint32_t(f));
    liste_an(u, u.bc_spruenge, uint32_t(ziel));
}

void gabel_springen(JitUnit& u, const Gabel& g, uint32_t cc) {
    const uint32_t nimm = g.bei_wahr ? cc : cc ^ 1;  // x86 conditions pair up by their low bit
    if (g.kante) {
        sprung_bc(u, nimm ^ 1, g.weiter, false);
        kante_pruefen(u, g.ziel);
    } else {
        sprung_bc(u, nimm, g.ziel, false);
        sprung_bc(u, 0, g.weiter, true);
    }
}

void gabel_wert(JitUnit& u, const Gabel& g, bool wert) {
    if (wert == g.bei_wahr) {
        if (g.kante) kante_pruefen(u, g.ziel);
        else sprung_bc(u, 0, g.ziel, true);
    } else {
        sprung_bc(u, 0, g.weiter, true);
    }
}

void ausgang(JitUnit& u, uint64_t position) {
    x86::x_mov_r_imm(u.code, W32, RAX, int64_t(uint32_t(position)));
    liste_an(u, u.ausgaenge, uint32_t(jmp_feld(u)));
}

void zum_status(JitUnit& u, uint32_t cc) { liste_an(u, u.status_ausgaenge, uint32_t(jcc_feld(u, cc))); }
void zum_status_jmp(JitUnit& u) { liste_an(u, u.status_ausgaenge, uint32_t(jmp_feld(u))); }

void ruf_kalt(JitUnit& u, uint32_t w, uint32_t imm, uint64_t next) { ruf_helfer(u, K_KALT, w, imm, next); }

bool strecke_hier(const JitUnit& u, uint64_t at) {
    for (uint32_t j = 0; j < u.strecke_n; j++)
        if (u.strecke_at[j] == at) return true;
    return false;
}

uint32_t beleg_von(const JitUnit& u, uint64_t at) {
    for (uint32_t j = 0; j < u.beleg_n; j++)
        if (u.beleg_at[j] == at && (u.beleg_art[j] & BELEG_BEDARF) == 0) return u.beleg_art[j];
    return 0;
}

uint32_t beleg_bedarf(const JitUnit& u, uint64_t at) {
    for (uint32_t j = 0; j < u.beleg_n; j++)
        if (u.beleg_at[j] == at && (u.beleg_art[j] & BELEG_BEDARF) != 0) return u.beleg_art[j] & ~BELEG_BEDARF;
    return 0;
}

bool strecke_raus(JitUnit& u, uint64_t at, uint64_t next) {
    if (!strecke_hier(u, at)) return false;
    Puf& p = u.code;
    x86::x_mov_r_imm(p, W64, RDI, int64_t(reinterpret_cast<uint64_t>(u.st)));
    x86::x_mov_r_imm(p, W32, RSI, int64_t(uint32_t(at) | STRECKE_BIT));
    x86::x_mov_r_imm(p, W64, RDX, int64_t(u.modus == MODUS_SCHLEIFE ? u.start : u.start | RUMPF_BIT));
    x86::x_mov_r_imm(p, W64, RAX, int64_t(reinterpret_cast<uint64_t>(&jit_strecke_fehl)));
    x86::x_call_r(p, RAX);
    ausgang(u, next);
    return true;
}

bool still_raus(JitUnit& u, uint64_t at, uint64_t next) {
    uint32_t j = 0;
    while (j < u.still_n && !(at >= u.still_von[j] && at <= u.still_bis[j])) j++;
    if (j == u.still_n) return false;
    // Counted as the head's failed test: a loop whose turns keep running script code there is
    // made again without holding its reads.
    Puf& p = u.code;
    x86::x_mov_r_imm(p, W64, RDI, int64_t(reinterpret_cast<uint64_t>(u.st)));
    x86::x_mov_r_imm(p, W32, RSI, int64_t(uint32_t(u.still_von[j])));
    x86::x_mov_r_imm(p, W64, RAX, int64_t(reinterpret_cast<uint64_t>(&jit_feld_fehl)));
    x86::x_call_r(p, RAX);
    ausgang(u, next);
    return true;
}

void hk_ruf(JitUnit& u, uint32_t art, uint32_t w, uint32_t imm, uint64_t next) {
    Puf& p = u.code;
    x86::x_mov_r_imm(p, W32, RDX, int64_t(w));
    x86::x_mov_r_imm(p, W32, RCX, int64_t(imm));
    x86::x_mov_r_imm(p, W32, R8, int64_t(uint32_t(next)));
    const uint8_t ruf[5] = {0xE8, 0, 0, 0, 0};
    x86::puf_bytes(p, ruf, 5);
    liste_an(u, u.hk_rufe, uint32_t(pos(u) - 4));
    liste_an(u, u.hk_rufe, art);
}

void ruf_helfer(JitUnit& u, uint32_t entry, uint32_t w, uint32_t imm, uint64_t next) {
    Puf& p = u.code;
    if (entry == K_KALT) {
        ruf_schwanz(u, KALT_HANDLER, w, imm, next, 0);
        return;
    }
    x86::rr(p, 0x89, W64, R13, RDI);
    x86::rr(p, 0x89, W64, R12, RSI);
    x86::x_mov_r_imm(p, W32, RDX, int64_t(w));
    x86::x_mov_r_imm(p, W32, RCX, int64_t(imm));
    x86::x_mov_r_imm(p, W32, R8, int64_t(uint32_t(next)));
    ruf_eintrag(u, entry);
    x86::x_test_rr(p, W32, RAX, RAX);
    zum_status(u, CC_NE);
    x86::rm(p, 0x8B, W64, RAX, feld(R12, K_F_POS));
    x86::alu_r_imm(p, ALU_CMP, W64, RAX, int64_t(uint32_t(next)));
    liste_an(u, u.ausgaenge, uint32_t(jcc_feld(u, CC_NE)));
}

}  // namespace jit

// The JIT's inline equality, unary operators and type tests: strict and loose equality, not,
// negation, plus, bit not, typeof and its comparisons, ToPrimitive and the constant loads.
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

// Tags RAX into register d; the answered jump is taken when RAX leaves the small-integer range.
uint64_t smi_zurueck_oder(JitUnit& u, uint32_t d) {
    uint64_t raus = ausser_bereich(u, RAX, ZAHL_SKALA);
    x86::x_lea(u.code, W64, RAX, x86::mem_index(RAX, RAX, 1, 1));  // the tag: 2n + 1
    speichere(u, d, RAX);
    return raus;
}

}  // namespace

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
    mov32_rm(u, RDX, m(RAX, S_LEN));
    x86::rm(u.code, 0x39, W32, RDX, m(RCX, S_LEN));  // CMP [RCX + len], EDX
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
        // The whole word of the length: a string with an off differs from n and is told below.
        x86::alu_m_imm(p, ALU_CMP, W64, m(RAX, S_LEN), int64_t(n));
        const uint64_t anders = jcc_feld(u, CC_NE);
        constexpr int32_t EINH = int32_t(sizeof(val::Units));
        const val::Unit* e = n != 0 && n <= TEXT_INLINE_MAX ? val::str_units(kt) : nullptr;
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
        // Another length is unequal; n units from past the block's first (an off) the general way.
        flicken_hier(u, anders);
        x86::alu_m_imm(p, ALU_CMP, W32, m(RAX, S_LEN), int64_t(n));
        liste_an(u, nein, uint32_t(jcc_feld(u, CC_NE)));
        lade(u, RCX, c);
        liste_an(u, zum_ruf, uint32_t(jmp_feld(u)));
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

void gleich_routine(JitUnit& u, bool streng) {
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
        mov32_rm(u, RDX, m(RAX, S_LEN));
        x86::rm(u.code, 0x39, W32, RDX, m(RCX, S_LEN));  // CMP [RCX + len], EDX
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

void g_ldk(JitUnit& u, uint32_t a, uint32_t i) {
    if (const uint64_t v = konst_wort(u, i); v != 0) {
        x86::x_mov_r_imm(u.code, W64, RAX, int64_t(v));
        speichere(u, a, RAX);
        return;
    }
    vektor_element(u, feld(R13, K_R_KONST), i, RAX, RAX, RCX);
    speichere(u, a, RAX);
}

}  // namespace jit

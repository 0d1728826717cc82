// The JIT's state, triggers and code table, its helper table, executable memory (called for real,
// never writable and executable at once) and the code dump; failed growth refuses cleanly.
#include "js/jit/jit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/address_space.h"
#include "js/bytecode/interp_bc.h"
#include "js/jit/jit_intern.h"
#include "js/jit/x86.h"

namespace {

using namespace x86;

using Entry = uint64_t (*)(uint64_t* regs, void* frame, void* realm);

uint32_t word(const CpBuf& b, uint64_t i) { return mem::cp_at(b, i); }

// The permissions ("r-xp") of the mapping holding addr, or "" when none does.
std::string perms_of(uint64_t addr) {
    std::ifstream f("/proc/self/maps");
    std::string line;
    while (std::getline(f, line)) {
        unsigned long lo = 0, hi = 0;
        char perms[8] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %7s", &lo, &hi, perms) == 3 && addr >= lo && addr < hi) return perms;
    }
    return "";
}

// Every mapping of the process that is both writable and executable.
std::vector<std::string> wx_mappings() {
    std::ifstream f("/proc/self/maps");
    std::string line;
    std::vector<std::string> out;
    while (std::getline(f, line)) {
        char perms[8] = {};
        unsigned long lo = 0, hi = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx %7s", &lo, &hi, perms) == 3 && perms[1] == 'w' && perms[2] == 'x') out.push_back(line);
    }
    return out;
}

struct Unit {
    jit::JitUnit u;
    Unit() { jit::unit_neu(u); }
    ~Unit() { jit::unit_frei(u); }
};

struct State {
    jit::JitState* st;
    State() : st(jit::jit_neu()) {}
    ~State() { jit::jit_frei(st); }
};

// ---------------------------------------------------------------------------------------------
// Executable memory

TEST(JitMem, AGeneratedFunctionRunsAndItsBlockIsNeverWritable) {
    State s;
    ASSERT_NE(s.st, nullptr);
    Unit c;
    x_mov_r_imm(c.u.code, W64, RAX, 0x123456789ABCDEFLL);
    x_ret(c.u.code);
    uint64_t a = jit::ausfuehrbar(s.st, c.u);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(perms_of(a), "r-xp");
    EXPECT_EQ(reinterpret_cast<Entry>(a)(nullptr, nullptr, nullptr), 0x123456789ABCDEFull);
    EXPECT_EQ(jit::jit_n_oktette(s.st), 4096u);
    ASSERT_EQ(s.st->bloecke.len, 4u);
    EXPECT_EQ(uint64_t(word(s.st->bloecke, 0)) | uint64_t(word(s.st->bloecke, 1)) << 32, a);
    EXPECT_EQ(uint64_t(word(s.st->bloecke, 2)) | uint64_t(word(s.st->bloecke, 3)) << 32, 4096u);
    EXPECT_TRUE(wx_mappings().empty()) << wx_mappings()[0];
}

int g_helper_aligned = -1;
uint64_t helper(uint64_t a, uint64_t b) {
    // At entry RSP is 8 mod 16, so the frame this function sets up is 16-aligned.
    g_helper_aligned = (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) % 16) == 0;
    return a * 3 + b;
}

// A block in the shape generated code has: callee-saved registers kept, RSP aligned for helper
// calls, arguments in RDI, RSI, RDX.
TEST(JitMem, ABlockKeepsTheCallingConventionAndCallsAHelper) {
    State s;
    Unit c;
    Puf& p = c.u.code;
    for (uint32_t r : {RBX, R12, R13, R14, R15}) x_push_r(p, r);
    alu_r_imm(p, ALU_SUB, W64, RSP, 16);
    x_mov_rr(p, W64, RBX, RDI);
    x_mov_rr(p, W64, R12, RSI);
    x_mov_rr(p, W64, R13, RDX);
    x_mov_r_imm(p, W64, R14, -1);
    x_mov_r_imm(p, W64, R15, -1);
    x_mov_r_m(p, W64, RDI, mem_disp(RBX, 8));        // regs[1]
    x_mov_r_m(p, W64, RSI, mem_basis(R12));          // *frame
    x_mov_r_imm(p, W64, RAX, int64_t(reinterpret_cast<uintptr_t>(&helper)));
    x_call_r(p, RAX);
    x_add_rr(p, W64, RAX, R13);                      // + realm
    x_mov_m_r(p, W64, mem_disp(RBX, 16), RAX);       // regs[2] = result
    alu_r_imm(p, ALU_ADD, W64, RSP, 16);
    for (uint32_t r : {R15, R14, R13, R12, RBX}) x_pop_r(p, r);
    x_ret(p);
    uint64_t a = jit::ausfuehrbar(s.st, c.u);
    ASSERT_NE(a, 0u);
    uint64_t regs[3] = {0, 5, 0};
    uint64_t frame = 7;
    uint64_t r = reinterpret_cast<Entry>(a)(regs, &frame, reinterpret_cast<void*>(uintptr_t(100)));
    EXPECT_EQ(r, 5u * 3 + 7 + 100);
    EXPECT_EQ(regs[2], r);
    EXPECT_EQ(g_helper_aligned, 1);
}

TEST(JitMem, BlocksArePageRoundedAndFilledWithInt3) {
    struct {
        uint64_t code, pages;
    } cases[] = {{1, 1}, {4095, 1}, {4096, 1}, {4097, 2}, {8192, 2}, {8193, 3}};
    for (auto cs : cases) {
        State s;
        Unit c;
        for (uint64_t i = 0; i < cs.code; i++) puf_b(c.u.code, 0x90);
        uint64_t a = jit::ausfuehrbar(s.st, c.u);
        ASSERT_NE(a, 0u) << cs.code;
        EXPECT_EQ(jit::jit_n_oktette(s.st), cs.pages * 4096) << cs.code;
        auto* b = reinterpret_cast<const uint8_t*>(a);
        uint64_t nop = 0, int3 = 0;
        for (uint64_t i = 0; i < cs.pages * 4096; i++) (i < cs.code ? nop : int3) += b[i] == (i < cs.code ? 0x90 : 0xCC);
        EXPECT_EQ(nop, cs.code);
        EXPECT_EQ(int3, cs.pages * 4096 - cs.code);
    }
}

TEST(JitMem, NothingIsMappedForEmptyOrFailedUnits) {
    State s;
    {
        Unit c;
        EXPECT_EQ(jit::ausfuehrbar(s.st, c.u), 0u);  // no code
    }
    {
        Unit c;
        puf_grenze(c.u.code, 4);
        x_mov_r_imm(c.u.code, W64, RAX, 1);  // does not fit: the buffer fails
        x_ret(c.u.code);
        EXPECT_EQ(jit::unit_status(c.u), 1u);
        EXPECT_EQ(jit::ausfuehrbar(s.st, c.u), 0u);
    }
    {
        Unit c;
        x_ret(c.u.code);
        jit::liste_an(c.u, c.u.ausgaenge, 1);
        EXPECT_EQ(jit::unit_status(c.u), 0u);
        c.u.fehler = 1;  // as after a list that could not grow
        EXPECT_EQ(jit::ausfuehrbar(s.st, c.u), 0u);
    }
    EXPECT_EQ(jit::jit_n_oktette(s.st), 0u);
    EXPECT_EQ(s.st->bloecke.len, 0u);
}

TEST(JitMem, FreeingTheStateUnmapsEveryBlock) {
    jit::JitState* st = jit::jit_neu();
    ASSERT_NE(st, nullptr);
    std::vector<uint64_t> blocks;
    for (int i = 0; i < 12; i++) {  // past the block list's first capacity
        Unit c;
        x_ret(c.u.code);
        blocks.push_back(jit::ausfuehrbar(st, c.u));
        ASSERT_NE(blocks.back(), 0u);
    }
    EXPECT_EQ(st->bloecke.len, 48u);
    uint64_t self = uint64_t(reinterpret_cast<uintptr_t>(st));
    EXPECT_EQ(perms_of(self), "rw-p");
    jit::jit_frei(st);
    for (uint64_t a : blocks) EXPECT_EQ(perms_of(a), "") << std::hex << a;
    EXPECT_EQ(perms_of(self), "");
    jit::jit_frei(nullptr);
}

// A routine one unit publishes serves the units mapped after it, their call fields patched to it
// when they are mapped; a call of a routine no unit published refuses its unit, recording nothing.
TEST(JitMem, ALaterUnitCallsTheRoutineAnEarlierOnePublished) {
    State s;
    ASSERT_NE(s.st, nullptr);
    Unit a;
    a.u.st = s.st;
    x_ret(a.u.code);
    const uint64_t routine = puf_len(a.u.code);
    x_mov_r_imm(a.u.code, W64, RAX, 4711);
    x_ret(a.u.code);
    jit::bib_merken(a.u, jit::BIB_WAHR, routine);
    const uint64_t ca = jit::ausfuehrbar(s.st, a.u);
    ASSERT_NE(ca, 0u);
    EXPECT_EQ(s.st->bib[jit::BIB_WAHR], ca + routine);
    Unit b;
    b.u.st = s.st;
    x_push_r(b.u.code, RBX);  // aligns the stack as a unit's frame does
    for (uint8_t x : {0xE8, 0, 0, 0, 0}) puf_b(b.u.code, x);
    const uint32_t feld = uint32_t(puf_len(b.u.code) - 4);
    ASSERT_TRUE(jit::bib_nutzen(b.u, &feld, 1, 1, jit::BIB_WAHR));
    alu_r_imm(b.u.code, ALU_ADD, W64, RAX, 1);
    x_pop_r(b.u.code, RBX);
    x_ret(b.u.code);
    const uint64_t cb = jit::ausfuehrbar(s.st, b.u);
    ASSERT_NE(cb, 0u);
    EXPECT_EQ(reinterpret_cast<Entry>(cb)(nullptr, nullptr, nullptr), 4712u);
    Unit c;
    c.u.st = s.st;
    EXPECT_FALSE(jit::bib_nutzen(c.u, &feld, 1, 1, jit::BIB_NATIV));
    for (int i = 0; i < 16; i++) x_nop(c.u.code);
    jit::liste_an(c.u, c.u.fern, 4);
    jit::liste_an(c.u, c.u.fern, jit::BIB_NATIV);
    const uint64_t bloecke = s.st->bloecke.len, oktette = jit::jit_n_oktette(s.st);
    EXPECT_EQ(jit::ausfuehrbar(s.st, c.u), 0u);
    EXPECT_EQ(s.st->bloecke.len, bloecke);
    EXPECT_EQ(jit::jit_n_oktette(s.st), oktette);
    EXPECT_EQ(s.st->bib[jit::BIB_NATIV], 0u);
}

// Units in the code range lie one after another, each code_farbe bytes into its first page, pages
// made writable ahead or not: each block is read-and-execute only and runs; a refused unit's
// pages stay claimed without access and the next unit follows them; nothing is ever writable and
// executable at once.
TEST(JitMem, UnitsInTheCodeRangeFollowEachOtherAndNoneIsWritable) {
    State s;
    ASSERT_NE(s.st, nullptr);
    ASSERT_NE(s.st->bereich, 0u);
    // Sizes in pages: small ones past the pages made writable at once, in one round a unit
    // larger than those.
    const uint64_t seiten[] = {1, 2, 3, 1, 5, 2, 1, 70};
    uint64_t naechste = s.st->bereich + s.st->bereich_benutzt;
    for (uint64_t runde = 0; runde < 24; runde++) {
        for (uint64_t i = 0; i < sizeof(seiten) / sizeof(seiten[0]); i++) {
            if (seiten[i] == 70 && runde != 3) continue;
            Unit c;
            c.u.st = s.st;
            for (uint64_t b = 0; b + 1 < seiten[i] * 4096 - 16; b++) x_nop(c.u.code);
            x_mov_r_imm(c.u.code, W64, RAX, int64_t(100 * runde + i));
            x_ret(c.u.code);
            const bool ablehnen = i == 5;
            if (ablehnen) {  // a call of a routine no unit published
                jit::liste_an(c.u, c.u.fern, 4);
                jit::liste_an(c.u, c.u.fern, jit::BIB_NATIV);
            }
            const uint64_t farbe = jit::code_farbe(s.st);
            const uint64_t seiten_belegt = mem::page_round(x86::puf_len(c.u.code) + farbe) / 4096;
            const uint64_t a = jit::ausfuehrbar(s.st, c.u);
            if (ablehnen) {
                EXPECT_EQ(a, 0u);
                EXPECT_EQ(perms_of(naechste), "---p") << runde;
            } else {
                ASSERT_EQ(a, naechste + farbe) << runde << " " << i;
                EXPECT_EQ(perms_of(naechste), "r-xp");
                EXPECT_EQ(perms_of(naechste + seiten_belegt * 4096 - 1), "r-xp");
                EXPECT_EQ(reinterpret_cast<Entry>(a)(nullptr, nullptr, nullptr), 100 * runde + i);
            }
            naechste += seiten_belegt * 4096;
            EXPECT_EQ(s.st->bereich + s.st->bereich_benutzt, naechste);
            EXPECT_NE(perms_of(naechste).substr(0, 3), "r-x");
        }
    }
    EXPECT_TRUE(wx_mappings().empty()) << wx_mappings()[0];
}

int g_anker = 0;  // a word of the binary's own data

// A state lies with its data blocks and code range in one reservation within reach of the
// binary's words; a unit encoded for the range's next pages runs there with RIP-relative
// operands, and one encoded for any other address is refused. Asked for far states, none of
// it: the state is a page of its own and its units know no address.
TEST(JitMem, AStateLiesNearTheBinaryAndItsUnitsRunWhereTheyWereEncodedFor) {
    State s;
    ASSERT_NE(s.st, nullptr);
    ASSERT_NE(s.st->gebiet, 0u);
    const uint64_t st = reinterpret_cast<uint64_t>(s.st), anker = reinterpret_cast<uint64_t>(&g_anker);
    EXPECT_LT(st > anker ? st - anker : anker - st, uint64_t(3) << 29);
    EXPECT_EQ(s.st->bereich, st + jit::STATE_SEITE + jit::DATEN_BEREICH);
    const uint64_t d = jit::daten_holen(s.st, 100);
    EXPECT_EQ(d, st + jit::STATE_SEITE);
    EXPECT_EQ(perms_of(d), "rw-p");
    Unit a;
    a.u.st = s.st;
    a.u.code.ort = s.st->bereich + s.st->bereich_benutzt;
    ASSERT_TRUE(nah_moeglich(a.u.code, reinterpret_cast<uint64_t>(&g_anker)));
    g_anker = 41;
    x_mov_r_m(a.u.code, W32, RAX, mem_nah(a.u.code, reinterpret_cast<uint64_t>(&g_anker)));
    x_mov_r_imm(a.u.code, W64, RCX, int64_t(d));  // a lea from RIP
    alu_m_imm(a.u.code, ALU_ADD, W64, mem_disp(RCX, 8), 1);
    alu_r_m(a.u.code, ALU_ADD, W64, RAX, mem_nah(a.u.code, d + 8));
    x_ret(a.u.code);
    const uint64_t ca = jit::ausfuehrbar(s.st, a.u);
    ASSERT_EQ(ca, a.u.code.ort);
    EXPECT_EQ(reinterpret_cast<Entry>(ca)(nullptr, nullptr, nullptr), 42u);
    Unit b;
    b.u.st = s.st;
    b.u.code.ort = s.st->bereich + s.st->bereich_benutzt + 4096;
    x_ret(b.u.code);
    const uint64_t bloecke = s.st->bloecke.len, oktette = jit::jit_n_oktette(s.st);
    EXPECT_EQ(jit::ausfuehrbar(s.st, b.u), 0u);
    EXPECT_EQ(s.st->bloecke.len, bloecke);
    EXPECT_EQ(jit::jit_n_oktette(s.st), oktette);
    jit::jit_test_fern(true);
    State f;
    jit::jit_test_fern(false);
    ASSERT_NE(f.st, nullptr);
    EXPECT_EQ(f.st->gebiet, 0u);
    const uint64_t fd = jit::daten_holen(f.st, 100);
    EXPECT_NE(fd, 0u);
    jit::daten_zurueck(f.st, fd, 100);
}

// Constant words lie behind the unit's code, 8-aligned, one word for each value however often
// it is read, reached RIP-relative within the unit: by a unit placed beside the binary and by
// one of a far state, which knows no address. An instruction with an immediate behind the
// operand's displacement would be patched wrongly: the unit is refused.
TEST(JitMem, ConstantWordsLieBehindTheCodeSharedAndReachedWhereverTheUnitRuns) {
    constexpr uint64_t K1 = 0x123456789ABCDEF0ull, K2 = 0x0F0F0F0F0F0F0F0Full;
    for (bool fern : {false, true}) {
        jit::jit_test_fern(fern);
        State s;
        jit::jit_test_fern(false);
        ASSERT_NE(s.st, nullptr);
        Unit c;
        c.u.st = s.st;
        if (!fern) c.u.code.ort = s.st->bereich + s.st->bereich_benutzt;
        jit::konst_op(c.u, K1, [&](const Mem& x) { x_mov_r_m(c.u.code, W64, RAX, x); });
        jit::konst_op(c.u, K2, [&](const Mem& x) { alu_r_m(c.u.code, ALU_XOR, W64, RAX, x); });
        jit::konst_op(c.u, K1, [&](const Mem& x) { alu_r_m(c.u.code, ALU_ADD, W64, RAX, x); });
        x_ret(c.u.code);
        const uint64_t code = puf_len(c.u.code);
        EXPECT_EQ(c.u.konst_worte.len, 4u) << "two words";
        const uint64_t a = jit::ausfuehrbar(s.st, c.u);
        ASSERT_NE(a, 0u) << (fern ? "far" : "near");
        EXPECT_EQ(puf_len(c.u.code), (code + 7) / 8 * 8 + 16);
        EXPECT_EQ(reinterpret_cast<Entry>(a)(nullptr, nullptr, nullptr), (K1 ^ K2) + K1) << (fern ? "far" : "near");
        Unit d;
        d.u.st = s.st;
        jit::konst_op(d.u, K2, [&](const Mem& x) { alu_m_imm(d.u.code, ALU_CMP, W64, x, 1); });
        x_ret(d.u.code);
        EXPECT_NE(jit::unit_status(d.u), STATUS_OK);
        EXPECT_EQ(jit::ausfuehrbar(s.st, d.u), 0u);
    }
}

// ---------------------------------------------------------------------------------------------
// Failed growth, provoked by an address-space limit in a child process.

TEST(JitGrowthDeathTest, AFailedCodeMappingRecordsNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // A state beside the binary holds its code range from the start: the range is
            // reserved here at the first mapping, under the limit.
            jit::jit_test_fern(true);
            jit::JitState* st = jit::jit_neu();
            if (st == nullptr) _exit(1);
            jit::JitUnit u;
            jit::unit_neu(u);
            for (int i = 0; i < 100000; i++) x_nop(u.code);  // 25 pages
            limit_address_space(16 << 10);
            uint64_t a = jit::ausfuehrbar(st, u);
            if (a != 0) _exit(2);
            if (st->n_oktette != 0 || st->bloecke.len != 0) _exit(3);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(JitGrowthDeathTest, AFullBlockListThatCannotGrowMapsNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            jit::JitState* st = jit::jit_neu();
            if (st == nullptr) _exit(1);
            // Fill the list to 8,192 words; the next record needs a 64 KiB block.
            while (st->bloecke.len < 8192)
                if (jit::block_merken(st, 0, 0) != 0) _exit(4);
            if (st->bloecke.len != st->bloecke.cap) _exit(5);
            jit::JitUnit u;
            jit::unit_neu(u);
            x_ret(u.code);
            limit_address_space(32 << 10);
            uint64_t before = vm_size();
            uint64_t a = jit::ausfuehrbar(st, u);
            if (a != 0) _exit(6);
            if (st->n_oktette != 0 || st->bloecke.len != 8192) _exit(7);
            if (vm_size() != before) _exit(8);  // no block left behind
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(JitGrowthDeathTest, ATableThatCannotGrowKeepsItsKeysAndTakesNoNewOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            jit::JitState* st = jit::jit_neu();
            if (st == nullptr) _exit(1);
            // 1,024 keys fill 2,048 slots to half; the next key needs a table of 64 KiB.
            for (uint32_t key = 0; key < 1024; key++)
                if (jit::tab_platz(st, key * 2) < 0) _exit(2);
            if (st->maske != 2047 || st->belegt != 1024) _exit(3);
            limit_address_space(32 << 10);
            if (jit::tab_platz(st, 5000) != -1) _exit(4);
            int64_t slot = jit::tab_platz(st, 10);
            if (slot < 0 || mem::cp_at(st->tab, uint64_t(slot) * 4) != 11) _exit(5);
            for (int i = 0; i < 200; i++)
                if (jit::jit_kante(st, nullptr, 6000, 6010, 0) != 0 || jit::jit_rumpf(st, nullptr, 6000, 6010, 0) != 0) _exit(6);
            if (st->belegt != 1024 || st->maske != 2047 || st->n_abgelehnt != 0) _exit(7);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------------------------------------
// Triggers and the code table

void set_code(jit::JitState* st, uint32_t key, uint64_t code) {
    int64_t slot = jit::tab_platz(st, key);
    ASSERT_GE(slot, 0);
    mem::cp_set(st->tab, uint64_t(slot) * 4 + 2, uint32_t(code));
    mem::cp_set(st->tab, uint64_t(slot) * 4 + 3, uint32_t(code >> 32));
}

uint32_t counter_of(jit::JitState* st, uint32_t key) {
    int64_t slot = jit::tab_platz(st, key);
    return slot < 0 ? 0 : mem::cp_at(st->tab, uint64_t(slot) * 4 + 1);
}

TEST(JitTrigger, ANewStateHasAnEmptyTableOf256Slots) {
    State s;
    ASSERT_NE(s.st, nullptr);
    EXPECT_EQ(s.st->maske, 255u);
    EXPECT_EQ(s.st->belegt, 0u);
    EXPECT_EQ(s.st->tab.len, 1024u);
    for (uint64_t i = 0; i < s.st->tab.len; i++) ASSERT_EQ(word(s.st->tab, i), 0u);
    EXPECT_EQ(s.st->bloecke.len, 0u);
    EXPECT_EQ(jit::jit_n_schleifen(s.st) + jit::jit_n_abgelehnt(s.st) + jit::jit_n_eintritte(s.st) + jit::jit_n_rumpfe(s.st) +
                  jit::jit_n_oktette(s.st) + jit::jit_n_rufe_direkt(s.st),
              0u);
}

// Translation is not built yet, so a key that reaches its threshold is refused.
TEST(JitTrigger, ALoopIsOfferedForTranslationAtIts64thBackEdgeOnly) {
    State s;
    for (int i = 1; i <= 63; i++) ASSERT_EQ(jit::jit_kante(s.st, nullptr, 40, 60, 0), 0u);
    EXPECT_EQ(counter_of(s.st, 40), 63u);
    EXPECT_EQ(jit::jit_n_abgelehnt(s.st), 0u);
    EXPECT_EQ(jit::jit_kante(s.st, nullptr, 40, 60, 0), 0u);
    EXPECT_EQ(jit::jit_n_abgelehnt(s.st), 1u);
    EXPECT_EQ(jit::tab_code(s.st, jit::tab_platz(s.st, 40)), jit::CODE_ABGELEHNT);
    EXPECT_EQ(jit::jit_kante_art(s.st, nullptr, 40, 60, 0, 1, 0), jit::CODE_ABGELEHNT);
    for (int i = 0; i < 100; i++) ASSERT_EQ(jit::jit_kante(s.st, nullptr, 40, 60, 0), 0u);
    EXPECT_EQ(jit::jit_n_abgelehnt(s.st), 1u);
    EXPECT_EQ(jit::jit_n_eintritte(s.st), 0u);
}

// A multiplied threshold (the eval built-in's scripts) holds the offer back until that many
// back-edges; 0 counts as 1.
TEST(JitTrigger, AMultipliedLoopThresholdDelaysTheOffer) {
    State s;
    for (uint32_t mal : {8u, 0u}) {
        const uint64_t head = mal == 0 ? 200 : 100;
        const uint32_t n = 64 * (mal == 0 ? 1 : mal);
        for (uint32_t i = 1; i < n; i++) ASSERT_EQ(jit::jit_kante(s.st, nullptr, head, head + 20, 0, mal), 0u);
        EXPECT_EQ(counter_of(s.st, uint32_t(head)), n - 1);
        const uint64_t vorher = jit::jit_n_abgelehnt(s.st);
        EXPECT_EQ(jit::jit_kante(s.st, nullptr, head, head + 20, 0, mal), 0u);
        EXPECT_EQ(jit::jit_n_abgelehnt(s.st), vorher + 1);
    }
}

// A loop longer than SCHLEIFE_LANG code words from its head to the edge waits for back-edges in
// proportion to its length, times the multiplier; the edge's own two words count.
TEST(JitTrigger, ALongLoopWaitsForBackEdgesInProportionToItsLength) {
    State s;
    constexpr uint64_t L = jit::SCHLEIFE_LANG;
    const struct {
        uint64_t lang;
        uint32_t mal;
        uint32_t n;
    } faelle[] = {{20, 1, 64}, {L, 1, 64}, {L + 2, 1, 64}, {L * 3 / 2, 1, 96}, {L * 2, 1, 128},
                  {L * 10, 1, 640}, {L * 3, 8, 64 * 8 * 3}};
    uint64_t head = 1000;
    for (const auto& f : faelle) {
        const uint64_t sprung = head + f.lang - 2;
        const uint64_t vorher = jit::jit_n_abgelehnt(s.st);
        for (uint32_t i = 1; i < f.n; i++) ASSERT_EQ(jit::jit_kante(s.st, nullptr, head, sprung, 0, f.mal), 0u) << f.lang;
        EXPECT_EQ(jit::jit_n_abgelehnt(s.st), vorher) << f.lang;
        EXPECT_EQ(jit::jit_kante(s.st, nullptr, head, sprung, 0, f.mal), 0u);
        EXPECT_EQ(jit::jit_n_abgelehnt(s.st), vorher + 1) << f.lang;
        head += 100000;
    }
}

TEST(JitTrigger, ABodyIsOfferedAtIts64thEntryAndIsAKeyApartFromALoop) {
    State s;
    for (int i = 1; i <= 63; i++) ASSERT_EQ(jit::jit_rumpf(s.st, nullptr, 40, 80, 0), 0u);
    EXPECT_EQ(counter_of(s.st, 40 | jit::RUMPF_BIT), 63u);
    EXPECT_EQ(counter_of(s.st, 40), 0u);  // the loop at the same position is untouched
    EXPECT_EQ(jit::jit_rumpf(s.st, nullptr, 40, 80, 0), 0u);
    EXPECT_EQ(jit::jit_n_abgelehnt(s.st), 1u);
    EXPECT_EQ(jit::jit_rumpf(s.st, nullptr, 40, 80, 0), 0u);
    EXPECT_EQ(jit::jit_n_abgelehnt(s.st), 1u);
    EXPECT_EQ(jit::jit_kante(s.st, nullptr, 40, 60, 0), 0u);
    EXPECT_EQ(counter_of(s.st, 40), 1u);
}

TEST(JitTrigger, CompiledCodeIsAnsweredAndLoopEntriesAreCounted) {
    State s;
    set_code(s.st, 12, 0x7F0000001000ull);
    set_code(s.st, 12 | jit::RUMPF_BIT, 0x7F0000002000ull);
    EXPECT_EQ(jit::jit_kante(s.st, nullptr, 12, 30, 0), 0x7F0000001000ull);
    EXPECT_EQ(jit::jit_kante(s.st, nullptr, 12, 30, 0), 0x7F0000001000ull);
    EXPECT_EQ(jit::jit_n_eintritte(s.st), 2u);
    EXPECT_EQ(jit::jit_rumpf(s.st, nullptr, 12, 30, 0), 0x7F0000002000ull);
    EXPECT_EQ(jit::jit_n_eintritte(s.st), 2u);
    EXPECT_EQ(counter_of(s.st, 12 | jit::RUMPF_BIT), 0u);
}

TEST(JitTrigger, KeysFromTheLastPositionsOnAreNeverLookedUp) {
    State s;
    for (uint64_t pos : {uint64_t(jit::POS_MAX), uint64_t(0x7FFFFFFF), uint64_t(0xFFFFFFFF), uint64_t(1) << 40}) {
        for (int i = 0; i < 100; i++) {
            ASSERT_EQ(jit::jit_rumpf(s.st, nullptr, pos, pos + 10, 0), 0u);
            ASSERT_EQ(jit::jit_kante(s.st, nullptr, pos, pos + 10, 0), 0u);
        }
    }
    EXPECT_EQ(s.st->belegt, 0u);
    EXPECT_EQ(jit::jit_n_abgelehnt(s.st), 0u);
}

TEST(JitTrigger, OnceTheCapIsReachedHotKeysAreRefusedAndOldCodeStillAnswers) {
    State s;
    set_code(s.st, 8, 0x7F0000003000ull);
    s.st->n_oktette = jit::KAPPE;
    for (int i = 0; i < 64; i++) ASSERT_EQ(jit::jit_kante(s.st, nullptr, 100, 120, 0), 0u);
    for (uint32_t i = 0; i < jit::SCHWELLE_RUMPF; i++) ASSERT_EQ(jit::jit_rumpf(s.st, nullptr, 100, 120, 0), 0u);
    EXPECT_EQ(jit::jit_n_abgelehnt(s.st), 2u);
    EXPECT_EQ(jit::jit_kante(s.st, nullptr, 8, 20, 0), 0x7F0000003000ull);
    s.st->n_oktette = 0;
}

TEST(JitTrigger, CollidingKeysTakeNeighbouringSlotsAndSurviveGrowth) {
    State s;
    // 40503 * 256 is 0 modulo 256: keys 256 apart share a home slot.
    int64_t a = jit::tab_platz(s.st, 3), b = jit::tab_platz(s.st, 3 + 256), c = jit::tab_platz(s.st, 3 + 512);
    EXPECT_EQ(b, (a + 1) & 255);
    EXPECT_EQ(c, (a + 2) & 255);
    for (int i = 0; i < 5; i++) (void)jit::jit_kante(s.st, nullptr, 3 + 256, 400, 0);
    for (uint32_t key = 1000; s.st->belegt < 128; key += 2) ASSERT_GE(jit::tab_platz(s.st, key), 0);
    EXPECT_EQ(s.st->maske, 255u);
    // The 129th key makes the table grow before it is taken: (128 + 1) * 2 > 256.
    ASSERT_GE(jit::tab_platz(s.st, 5001), 0);
    EXPECT_EQ(s.st->maske, 511u);
    EXPECT_EQ(s.st->belegt, 129u);
    EXPECT_EQ(s.st->tab.len, 2048u);
    EXPECT_EQ(counter_of(s.st, 3 + 256), 5u);
    for (uint32_t key : {3u, 3u + 256, 3u + 512}) {
        int64_t slot = jit::tab_platz(s.st, key);
        ASSERT_GE(slot, 0);
        EXPECT_EQ(mem::cp_at(s.st->tab, uint64_t(slot) * 4), key + 1);
    }
    EXPECT_EQ(s.st->belegt, 129u);
    // Many more keys: the table stays at most half full and every key is found again.
    for (uint32_t key = 0; key < 5000; key++) ASSERT_GE(jit::tab_platz(s.st, key * 7 + 100000), 0);
    EXPECT_LE(s.st->belegt * 2, s.st->maske + 1);
    for (uint32_t key = 0; key < 5000; key++) {
        int64_t slot = jit::tab_platz(s.st, key * 7 + 100000);
        ASSERT_EQ(mem::cp_at(s.st->tab, uint64_t(slot) * 4), key * 7 + 100001);
    }
}

TEST(JitTrigger, TheThresholdsCanBeSet) {
    State s;
    jit::jit_schwelle(2);
    jit::jit_schwelle_fn(3);
    EXPECT_EQ(jit::jit_kante(s.st, nullptr, 4, 8, 0), 0u);
    EXPECT_EQ(jit::jit_n_abgelehnt(s.st), 0u);
    EXPECT_EQ(jit::jit_kante(s.st, nullptr, 4, 8, 0), 0u);
    EXPECT_EQ(jit::jit_n_abgelehnt(s.st), 1u);
    for (int i = 0; i < 3; i++) (void)jit::jit_rumpf(s.st, nullptr, 4, 8, 0);
    EXPECT_EQ(jit::jit_n_abgelehnt(s.st), 2u);
    // The executor's setter reaches both through its coupling.
    jit::jit_installieren();
    interp::jit_schwelle_setzen(1);
    State t;
    EXPECT_EQ(jit::jit_kante(t.st, nullptr, 4, 8, 0), 0u);
    EXPECT_EQ(jit::jit_n_abgelehnt(t.st), 1u);
    (void)jit::jit_rumpf(t.st, nullptr, 12, 16, 0);
    EXPECT_EQ(jit::jit_n_abgelehnt(t.st), 2u);
    jit::jit_schwelle(jit::SCHWELLE_SCHLEIFE);
    jit::jit_schwelle_fn(jit::SCHWELLE_RUMPF);
}

// ---------------------------------------------------------------------------------------------
// Helper table

TEST(JitHelperTable, EntriesAreSetReadAndCheckedForTheRequiredHelpers) {
    for (uint32_t i = 0; i < jit::K_ANZAHL; i++) jit::jit_konfig(i, 0);
    EXPECT_FALSE(jit::jit_konfig_ok());
    jit::jit_konfig(jit::K_ANZAHL, 5);  // beyond the table: ignored
    EXPECT_EQ(jit::k(jit::K_ANZAHL), 0u);
    jit::jit_konfig(jit::K_F_POS, 0xFFFFFFFF80000028ull);
    EXPECT_EQ(jit::k(jit::K_F_POS), 0xFFFFFFFF80000028ull);
    EXPECT_EQ(jit::ko(jit::K_F_POS), 0x28u);
    const uint32_t required[] = {jit::K_KALT, jit::K_WAHR, jit::K_KANTE, jit::K_PROP_SETZEN, jit::K_ZAHL_BOX};
    for (uint32_t missing : required) {
        for (uint32_t r : required) jit::jit_konfig(r, r == missing ? 0 : 0x1000 + r);
        EXPECT_FALSE(jit::jit_konfig_ok()) << missing;
    }
    for (uint32_t r : required) jit::jit_konfig(r, 0x1000 + r);
    EXPECT_TRUE(jit::jit_konfig_ok());
    for (uint32_t i = 0; i < jit::K_ANZAHL; i++) jit::jit_konfig(i, 0);
}

// ---------------------------------------------------------------------------------------------
// Lists of a translation

TEST(JitUnit, ListPushesAreCheckedAndAFailedUnitStaysFailed) {
    Unit c;
    for (uint32_t i = 0; i < 1000; i++) jit::liste_an(c.u, c.u.bc_spruenge, i);
    EXPECT_EQ(c.u.bc_spruenge.len, 1000u);
    EXPECT_EQ(word(c.u.bc_spruenge, 999), 999u);
    EXPECT_EQ(jit::unit_status(c.u), 0u);
    c.u.fehler = 1;
    jit::liste_an(c.u, c.u.bc_spruenge, 1);
    EXPECT_EQ(c.u.bc_spruenge.len, 1000u);
    EXPECT_EQ(jit::unit_status(c.u), 1u);
}

// ---------------------------------------------------------------------------------------------
// Code dump

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

TEST(JitDump, TheFirstBlockWritesItsMapAndCodeUnderNumber0) {
    char dir[] = "/tmp/jit_dumpXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string prefix = std::string(dir) + "/code-";
    EXPECT_FALSE(jit::ablage_aktiv());
    jit::jit_ablage_setzen(prefix.c_str());
    ASSERT_TRUE(jit::ablage_aktiv());

    State s;
    Unit c;
    // Three instructions at positions 10, 12, 14; the middle one has no code.
    const uint32_t words[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4 | 1 << 8, 0, 27, 0, 8, 10};
    c.u.bc_worte = words;
    c.u.bc_worte_len = 16;
    c.u.start = 10;
    c.u.end = 16;
    for (uint32_t e : {1u, 0u, 8u, 0u}) jit::liste_an(c.u, c.u.befehl_off, e);
    x_mov_r_imm(c.u.code, W32, RAX, 16);
    x_ret(c.u.code);

    testing::internal::CaptureStderr();
    jit::ablage_karte(c.u, 10, 16);
    uint64_t a = jit::ausfuehrbar(s.st, c.u);
    std::string err = testing::internal::GetCapturedStderr();
    jit::jit_ablage_setzen(nullptr);
    ASSERT_NE(a, 0u);

    EXPECT_EQ(read_file(prefix + "0.map"), "10 4 0\n12 27 -\n14 8 7\n");
    EXPECT_EQ(read_file(prefix + "0.bin"), std::string("\xB8\x10\x00\x00\x00\xC3", 6));
    char line[64];
    std::snprintf(line, sizeof line, "JIT-ABLAGE 0 0x%016llx 6\n", static_cast<unsigned long long>(a));
    EXPECT_EQ(err, line);
    EXPECT_EQ(perms_of(a), "r-xp");

    // The dump is off again: nothing more is written.
    Unit d;
    x_ret(d.u.code);
    ASSERT_NE(jit::ausfuehrbar(s.st, d.u), 0u);
    EXPECT_EQ(read_file(prefix + "1.bin"), "");
    for (const char* f : {"0.map", "0.bin"}) unlink((prefix + f).c_str());
    rmdir(dir);
}

}  // namespace

// The JIT's hot paths outside generated code: encoding, the trigger questions the executor asks
// at every back-edge and body entry, and making a block executable.
#include <benchmark/benchmark.h>

#include "bench_realm.h"
#include "js/bytecode/bc.h"
#include "js/bytecode/interp_bc.h"
#include "js/jit/jit.h"
#include "js/jit/x86.h"

namespace {

using namespace x86;

// One cold instruction as the translator emits it (about 50 bytes).
void cold_call(Puf& p, uint32_t w, uint32_t k, uint32_t next) {
    x_mov_rr(p, W64, RDI, R13);
    x_mov_rr(p, W64, RSI, R12);
    x_mov_r_imm(p, W32, RDX, w);
    x_mov_r_imm(p, W32, RCX, k);
    x_mov_r_imm(p, W32, R8, next);
    x_mov_r_imm(p, W64, RAX, 0x7F1234567890LL);
    x_call_r(p, RAX);
    x_test_rr(p, W32, RAX, RAX);
    x_jcc_rel32(p, CC_NE, 0);
    x_mov_r_m(p, W64, RAX, mem_disp(R12, 0x38));
    alu_r_imm(p, ALU_CMP, W64, RAX, next);
    x_jcc_rel32(p, CC_NE, 0);
}

void BM_EncodeColdCalls(benchmark::State& state) {
    Puf p;
    puf_new(p);
    uint64_t bytes = 0;
    for (auto _ : state) {
        p.b.len = 0;
        for (uint32_t i = 0; i < 1000; i++) cold_call(p, i * 0x01020304u, i, i * 2 + 2);
        bytes += puf_len(p);
        benchmark::DoNotOptimize(puf_okt(p));
    }
    if (puf_status(p) != 0) state.SkipWithError("encoding failed");
    state.SetBytesProcessed(int64_t(bytes));
    state.SetItemsProcessed(int64_t(state.iterations()) * 12000);
    puf_free(p);
}
BENCHMARK(BM_EncodeColdCalls);

void BM_EncodeMemoryForms(benchmark::State& state) {
    Puf p;
    puf_new(p);
    for (auto _ : state) {
        p.b.len = 0;
        for (int32_t i = 0; i < 1000; i++) {
            x_mov_r_m(p, W64, RAX, mem_disp(RBX, 8 * i));
            x_mov_m_r(p, W64, mem_index(R12, R13, 8, i), RCX);
            x_mov_m_imm(p, W64, mem_basis(RSP), i);
        }
        benchmark::DoNotOptimize(puf_okt(p));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 3000);
    puf_free(p);
}
BENCHMARK(BM_EncodeMemoryForms);

// A compiled loop: one hash probe and the stored address.
void BM_TriggerCompiledLoop(benchmark::State& state) {
    jit::JitState* st = jit::jit_neu();
    int64_t slot = jit::tab_platz(st, 1234);
    mem::cp_set(st->tab, uint64_t(slot) * 4 + 2, 0x1000);
    for (auto _ : state) benchmark::DoNotOptimize(jit::jit_kante(st, nullptr, 1234, 1300, 0));
    jit::jit_frei(st);
}
BENCHMARK(BM_TriggerCompiledLoop);

// Bodies still counting, over a table of 4,096 keys.
void BM_TriggerCountingBodies(benchmark::State& state) {
    jit::JitState* st = jit::jit_neu();
    jit::jit_schwelle_fn(0xFFFFFFFF);
    uint32_t key = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(jit::jit_rumpf(st, nullptr, key * 16, key * 16 + 8, 0));
        key = (key + 1) & 4095;
    }
    jit::jit_schwelle_fn(jit::SCHWELLE_RUMPF);
    jit::jit_frei(st);
}
BENCHMARK(BM_TriggerCountingBodies);

// Map, fill, protect and record a block of 2 KiB (the state and its blocks released every 256).
void BM_MakeExecutable(benchmark::State& state) {
    jit::JitUnit u;
    jit::unit_neu(u);
    for (int i = 0; i < 2048; i++) x_nop(u.code);
    jit::JitState* st = jit::jit_neu();
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(jit::ausfuehrbar(st, u));
        if (++n == 256) {
            state.PauseTiming();
            jit::jit_frei(st);
            st = jit::jit_neu();
            n = 0;
            state.ResumeTiming();
        }
    }
    jit::jit_frei(st);
    jit::unit_frei(u);
}
BENCHMARK(BM_MakeExecutable);

// Translation of 1,000 instructions of a typical loop body (arithmetic, compares, jumps,
// property and name reads, calls and cold instructions); the code is made executable but never
// run, so the helper table holds stand-in addresses and offsets.
void BM_Translate1000(benchmark::State& state) {
    for (uint32_t i = 0; i < interp::JIT_TABLE_WORDS; i++) interp::g_jit_tafel[i] = 0x100000 + 8 * i;
    interp::g_jit_tafel[jit::K_GC_STATUS] = 0;
    if (bench_realm::realm() == nullptr) {
        state.SkipWithError("no realm");
        return;
    }
    static bc::BcState bcs;  // registered with the collector by bc_init: it must not move
    bc::bc_new(bcs);
    if (bc::bc_init(bcs) != STATUS_OK) {
        state.SkipWithError("no bytecode state");
        return;
    }
    const uint32_t start = uint32_t(bcs.code.len);
    const uint32_t ops[] = {bc::OP_ADD, bc::OP_LT, bc::OP_GETP, bc::OP_MOV, bc::OP_JF, bc::OP_LDNAME, bc::OP_MUL,
                            bc::OP_SETP, bc::OP_CALL, bc::OP_NEWOBJ};
    for (uint32_t i = 0; i < 1000; i++) {
        const uint32_t op = ops[i % 10];
        const uint32_t at = uint32_t(bcs.code.len);
        mem::cp_push(bcs.code, bc::bc_insn_word(op, 1, 2, 3));
        mem::cp_push(bcs.code, op == bc::OP_JF ? start : 40);
        if (op == bc::OP_GETP || op == bc::OP_SETP || op == bc::OP_LDNAME) {
            Result<uint32_t> slot = bc::ic_new_slot(bcs);
            if (slot.ok()) (void)bc::bc_set_ic(bcs, at, slot.value);
        }
    }
    const uint64_t end = bcs.code.len;
    jit::JitState* st = jit::jit_neu();
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(jit::uebersetzen(st, &bcs, start, end, 0, jit::MODUS_SCHLEIFE));
        if (++n == 64) {
            state.PauseTiming();
            jit::jit_frei(st);
            st = jit::jit_neu();
            n = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
    jit::jit_frei(st);
    bc::bc_free(bcs);
}
BENCHMARK(BM_Translate1000);

}  // namespace

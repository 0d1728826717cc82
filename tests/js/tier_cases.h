// Scripts run in each tier of the engine: the tree evaluator, the bytecode tier and the JIT
// (translating at the first question), each in a host and realm of its own, for tests that
// compare what every tier prints.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "foundation/gc.h"
#include "js/bytecode/bc.h"
#include "js/jit/jit.h"
#include "js/js_host.h"

namespace tier_cases {

enum class Tier { TREE, BC, JIT };

struct Run {
    js_host::End end;
    std::string printed;
    std::string message;
    uint32_t add_forms;  // store sites whose add form is filled when the script ends
    uint32_t add_ways;   // further add forms filled of those sites (receivers of several prototypes)
    uint32_t line;       // the uncaught error's line
    std::string name;    // and its constructor's name
};

// Adjacent named reads and writes of one receiver while its map grows, loses a key, takes a getter
// and is frozen: a case of the tier tables, and one translated after its caches are filled.
inline constexpr const char* ADJACENT_ACCESS =
    "var o1 = { a: 1, b: 2, c: 3, d: 4, e: 5, f: 6, g: 7 }, o2 = { g: 'g', f: 'f', a: 'a' }; "
    "Object.defineProperty(o1, 'h', { value: 8, writable: true, enumerable: false, configurable: true }); "
    "function change(i) { if (i == 100) for (var j = 0; j < 12; j++) o1['m' + j] = j; if (i == 150) delete "
    "o1.g; if (i == 160) o1.g = 'G'; if (i == 200) Object.defineProperty(o1, 'f', { get: function () { return "
    "'gf'; }, configurable: true }); if (i == 250) Object.freeze(o1); } function run(t) { for (var i = 0; i < "
    "300; i++) { var o = i % 3 == 2 ? o2 : o1; var x = o.a, y = o.g; o.c = x; o.h = y; var z = o.h; o.b = "
    "o.f; o.d = z; o.a = i; var q = o.e, r = o.d; change(i); if (i % 25 < 3) t.push([x, y, z, q, r, o.b, o.c, "
    "o.h].join()); } return t; } print(run([]).join(' ')); ";

struct Case {
    const char* name;
    const char* src;
    const char* want;
};

inline std::string tier_name(Tier t) { return t == Tier::TREE ? "tree" : t == Tier::BC ? "bc" : "jit"; }

// The JIT translates at the question `threshold` (the first unless told); ms, when not 0, is the
// run's deadline, and steps, when not 0, the budget in place of the host's.
inline Run run(const std::string& src, Tier tier, uint32_t jit_threshold = 1, uint64_t ms = 0, uint64_t steps = 0) {
    jit::jit_installieren();
    const uint32_t threshold = tier == Tier::JIT ? jit_threshold : 0xFFFFFFFFu;
    jit::jit_schwelle(threshold);
    jit::jit_schwelle_fn(threshold);
    js_host::Host* h = js_host::host_open(tier == Tier::TREE ? 0 : 1);
    EXPECT_NE(h, nullptr);
    EXPECT_TRUE(js_host::host_new_realm(*h));
    h->ms = ms;
    if (steps != 0) h->steps = steps;
    js_host::Outcome o = js_host::host_run_script(*h, src);
    Run r{o.end, h->printed, o.message, 0, 0, o.line, o.name};
    const bc::BcState& st = h->bcs;
    for (uint64_t i = 0; i + 1 < st.code.len; i += 2) {
        if (bc::bc_op(st.code.ptr[i]) != bc::OP_SETP) continue;
        const uint32_t slot = bc::bc_ic_of(st, uint32_t(i));
        if (slot != bc::NO_IC && bc::ic_read(st, slot, 4) >= 256) r.add_forms++;
        const uint32_t more = slot != bc::NO_IC ? bc::ic_add_ways_of(st, slot) : bc::NO_IC;
        for (uint32_t w = 0; more != bc::NO_IC && w + 1 < bc::ADD_WAYS; w++)
            if (bc::ic_read(st, more + w, 4) >= 256) r.add_ways++;
    }
    js_host::host_close(h);
    jit::jit_schwelle(jit::SCHWELLE_SCHLEIFE);
    jit::jit_schwelle_fn(jit::SCHWELLE_RUMPF);
    return r;
}

// Every case completes and prints its line in every tier (the tree evaluator only with_tree).
template <size_t N>
void check_all(const Case (&cases)[N], bool with_tree) {
    for (const Case& c : cases) {
        for (Tier t : {Tier::TREE, Tier::BC, Tier::JIT}) {
            if (t == Tier::TREE && !with_tree) continue;
            Run r = run(c.src, t);
            EXPECT_EQ(int(r.end), int(js_host::End::COMPLETED)) << c.name << " (" << tier_name(t) << "): " << r.message;
            EXPECT_EQ(r.printed, c.want) << c.name << " (" << tier_name(t) << ")";
        }
    }
}

// A script that does unbounded work unless the engine bounds it: under a deadline of ms (0 for
// none) it must end as `end` with `want` printed, and well within a few deadlines' time.
struct BoundedCase {
    const char* name;
    const char* src;
    uint64_t ms;
    js_host::End end;
    const char* want;
};

template <size_t N>
void check_bounded(const BoundedCase (&cases)[N]) {
    // A collection at every allocation makes any deadline meaningless: the cases are about time.
    // The stress switch is read when the first host sets up the heap.
    js_host::host_close(js_host::host_open(1));
    if (gc::stress()) GTEST_SKIP() << "time bounds do not hold when every allocation collects";
    for (const BoundedCase& c : cases) {
        for (Tier t : {Tier::TREE, Tier::BC, Tier::JIT}) {
            const auto t0 = std::chrono::steady_clock::now();
            Run r = run(c.src, t, 1, c.ms);
            const auto took =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
            EXPECT_EQ(int(r.end), int(c.end)) << c.name << " (" << tier_name(t) << "): " << r.message;
            EXPECT_EQ(r.printed, c.want) << c.name << " (" << tier_name(t) << ")";
            // Generous against a loaded machine, yet far below what an unbounded run takes.
            EXPECT_LT(uint64_t(took), 5 * c.ms + 1500) << c.name << " (" << tier_name(t) << ")";
        }
    }
}

// The same with a collection at every allocation, in the two bytecode tiers.
template <size_t N>
void check_all_stressed(const Case (&cases)[N]) {
    // The switch needs the heap, which the first host sets up.
    js_host::host_close(js_host::host_open(1));
    gc::set_stress(1);
    ASSERT_EQ(gc::stress(), 1);
    check_all(cases, false);
    gc::set_stress(0);
}

// Every case in the JIT tier translated only once its loops ran `after` turns (each threshold in
// turn), so that the sites take the forms their caches showed; plain and with a collection at
// every allocation.
template <size_t N>
void check_translated_late(const Case (&cases)[N], std::initializer_list<uint32_t> after) {
    js_host::host_close(js_host::host_open(1));
    for (int stress : {0, 1}) {
        gc::set_stress(stress);
        for (const Case& c : cases)
            for (uint32_t schwelle : after) {
                Run r = run(c.src, Tier::JIT, schwelle);
                EXPECT_EQ(int(r.end), int(js_host::End::COMPLETED)) << c.name << ": " << r.message;
                EXPECT_EQ(r.printed, c.want) << c.name << " at " << schwelle << (stress ? " (stressed)" : "");
            }
    }
    gc::set_stress(0);
}

}  // namespace tier_cases

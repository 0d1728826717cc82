// The matcher's program: a pattern the backtracking matcher would run within its budgets compiled
// into instructions for a loop with a backtrack stack of its own, and that loop.
#include "js/regexp/regexp_intern.h"

namespace regexp {

// ---- The program ------------------------------------------------------------------------------

namespace {

// Instructions: four words, the op in the low byte of the first (the rest of it by op).
enum VmOp : uint64_t {
    VM_MATCH = 0,
    VM_ATOM,       // w1 a node (character, class, dot)
    VM_UNIT,       // w1 a code unit matched as itself (no i flag; outside the surrogates in unicode mode)
    VM_LOOP,       // w1 node, w2 min, w3 max; above the op 1 + the unit that must follow (0 none): greedy
    VM_LOOP_ONE,   // as VM_LOOP, for a run that only its full length can be followed by
    VM_LAZY,       // w1 node, w2 min, w3 max
    VM_SAVE,       // w1 a capture slot
    VM_SPLIT,      // w1 the instruction tried when what follows fails
    VM_JMP,        // w1 target
    VM_OPT_BEGIN,  // w1 register: where an x? iteration began
    VM_OPT_END,    // w1 register: an iteration that took nothing fails
    VM_GUARD,      // a group's guard: w1 and w2 the units below 128 that may begin it, w3 one from 128 up
    VM_GUARD_SKIP, // the guard of the group an x? iterates, before it: a refusal jumps to the
                   // instruction held above the op's two low bytes, past the iteration
    VM_BOL,
    VM_EOL,
    VM_WB,         // w1 0 \b, 1 \B
};
// Not an op of the table below: a group loop's iteration unsets the captures of its groups,
// slots w1 .. w2 - 1 (see the loop in vm_chain). Its value sits past the sixteen of the table's
// low four bits, which the dispatch masks with five.
constexpr uint64_t VM_RESET = 16;
// Also past them: VM_SAVE inside a group loop, where a slot is set again on one way and its former
// value must come back on backtracking.
constexpr uint64_t VM_SAVE_AGAIN = 17;
constexpr uint32_t VM_INS = 4;
constexpr int VM_DEPTH_MAX = 64;
// The trail: a VM_SAVE outside group loops runs at most once on a way (every jump there goes
// forward), so room for one a program instruction is kept for those; the saves and resets of
// group loops take the rest.
constexpr uint32_t VM_TRAIL_ONCE = VM_CODE_MAX / VM_INS;
constexpr uint32_t VM_TRAIL_MAX = VM_TRAIL_ONCE + 256;
// A trail entry's slot (capture slots fit 15 bits: a program's groups do), with this bit when its
// former value is kept beside it; without it the slot was unset.
constexpr uint32_t TRAIL_KEPT = 0x8000;
// The backtrack stack begins in the frame stack's room; a scan with more choices open (a group
// loop's many iterations) moves it to a block of the heap, doubled as it fills, up to this many
// words. Every choice costs a step, so the step limit bounds it too.
constexpr uint64_t VM_BT_MAX = uint64_t(1) << 22;

// The trail, too, moves to a block of the heap when a way sets more captures than it holds (a
// group loop's iterations), doubled as it fills, up to this many entries.
constexpr uint64_t VM_TRAIL_GROW_MAX = uint64_t(1) << 21;
constexpr uint64_t TRAIL_ENTRY_BYTES = sizeof(int64_t) + sizeof(uint16_t);

// The trail twice as large, its n entries copied: the former values, then the slots, in one
// block; false when it may grow no more.
bool trail_grow(uint16_t** trail, int64_t** old, uint64_t* cap, void** block, uint64_t n) {
    const uint64_t want = *cap * 2;
    if (want > VM_TRAIL_GROW_MAX) return false;
    void* grown = mem::heap_alloc(want * TRAIL_ENTRY_BYTES);
    if (grown == nullptr) return false;
    int64_t* grown_old = static_cast<int64_t*>(grown);
    uint16_t* grown_trail = reinterpret_cast<uint16_t*>(grown_old + want);
    for (uint64_t i = 0; i < n; i++) {
        grown_old[i] = (*old)[i];
        grown_trail[i] = (*trail)[i];
    }
    if (*block != nullptr) mem::heap_free(*block, *cap * TRAIL_ENTRY_BYTES);
    *block = grown;
    *old = grown_old;
    *trail = grown_trail;
    *cap = want;
    return true;
}

// The backtrack stack twice as large, its `top` words copied; false when it may grow no more.
bool bt_grow(uint64_t** bt, uint64_t* cap, uint64_t** block, uint64_t* block_words, uint64_t top) {
    const uint64_t want = (*cap + 4) * 2;
    if (want > VM_BT_MAX) return false;
    uint64_t* grown = static_cast<uint64_t*>(mem::heap_alloc(want * sizeof(uint64_t)));
    if (grown == nullptr) return false;
    for (uint64_t i = 0; i < top; i++) grown[i] = (*bt)[i];
    if (*block != nullptr) mem::heap_free(*block, *block_words * sizeof(uint64_t));
    *block = grown;
    *block_words = want;
    *bt = grown;
    *cap = want - 4;
    return true;
}

inline void trail_undo(int64_t* caps, const uint16_t* trail, const int64_t* old, uint64_t i) {
    const uint32_t e = trail[i];
    caps[e & (TRAIL_KEPT - 1)] = (e & TRAIL_KEPT) != 0 ? old[i] : -1;
}

// Choice entries on the backtrack stack, four words: kind and, above it, the trail's length
// then; the instruction, the position and, for loops, the count.
enum VmBt : uint64_t {
    BT_BRANCH = 0,
    BT_LOOP,  // a greedy loop: one count fewer
    BT_LAZY,  // a lazy loop: one count more
};

struct VmBuild {
    const MatchState& s;
    VmProg& p;
    uint32_t regs;
    bool bad;
    uint64_t guarded;  // a group whose guard the instruction before its x? tests already
    uint32_t loops;    // group loops around the instruction being compiled
    uint32_t nodes;    // nodes compiled so far
};

uint32_t vm_emit(VmBuild& b, uint64_t op, uint64_t a = 0, uint64_t x = 0, uint64_t c = 0) {
    if (b.p.len + VM_INS > VM_CODE_MAX) {
        b.bad = true;
        return 0;
    }
    const uint32_t at = b.p.len;
    uint64_t* in = b.p.code + at;
    in[0] = op;
    in[1] = a;
    in[2] = x;
    in[3] = c;
    b.p.len += VM_INS;
    return at;
}

bool single_kind(uint64_t kind) { return kind == RE_CHAR || kind == RE_CLASS || kind == RE_DOT; }

// Whether every match of the chain from node takes at least one unit (false when unsure).
bool chain_takes_unit(const MatchState& s, uint64_t node, int depth) {
    if (depth > VM_DEPTH_MAX) return false;
    for (uint64_t n = 0; node != 0 && ++n <= s.node_words; node = w(s, node, W_NEXT)) {
        switch (w(s, node, 0)) {
            case RE_CHAR:
            case RE_CLASS:
            case RE_DOT:
                return true;
            case RE_GROUP:
                if (chain_takes_unit(s, w(s, node, W_BODY), depth + 1)) return true;
                break;
            case RE_REPEAT:
                if (w(s, node, 1) >= 1 && chain_takes_unit(s, w(s, node, W_BODY), depth + 1)) return true;
                break;
            case RE_ALTERNATION: {
                bool all = true;
                uint64_t k = 0;
                for (uint64_t alt = w(s, node, W_BODY); alt != 0 && all; alt = w(s, alt, W_ALT))
                    all = ++k <= s.node_words && chain_takes_unit(s, alt, depth + 1);
                if (all && k != 0) return true;
                break;
            }
            default:
                break;
        }
    }
    return false;
}

void vm_chain(VmBuild& b, uint64_t node, int depth) {
    const MatchState& s = b.s;
    if (depth > VM_DEPTH_MAX) {
        b.bad = true;
        return;
    }
    for (; node != 0 && !b.bad; node = w(s, node, W_NEXT)) {
        b.nodes++;
        switch (w(s, node, 0)) {
            case RE_EMPTY:
                break;
            case RE_CHAR: {
                const uint64_t c = w(s, node, 1);
                // A unit compares as itself unless case folds it or, in unicode mode, it is half
                // of a pair.
                if (!icase(s) && c <= 0xFFFF && (!uni(s) || c < 0xD800 || c > 0xDFFF)) vm_emit(b, VM_UNIT, c);
                else vm_emit(b, VM_ATOM, node);
                break;
            }
            case RE_CLASS:
            case RE_DOT:
                vm_emit(b, VM_ATOM, node);
                break;
            case RE_LINE_START:
                vm_emit(b, VM_BOL);
                break;
            case RE_LINE_END:
                vm_emit(b, VM_EOL);
                break;
            case RE_WORD_BOUNDARY:
                vm_emit(b, VM_WB, w(s, node, 1) == 0 ? 0 : 1);
                break;
            case RE_GROUP: {
                const uint64_t g = w(s, node, 1);
                if (g != 0 && 2 * g + 1 >= s.capture_slots) {
                    b.bad = true;
                    break;
                }
                const uint64_t guard = w(s, node, 7);
                if ((guard & GUARD_READY) != 0 && node != b.guarded)
                    vm_emit(b, VM_GUARD, w(s, node, 2), w(s, node, 3), (guard & GUARD_HIGH) != 0);
                const uint64_t save = b.loops != 0 ? VM_SAVE_AGAIN : VM_SAVE;
                if (g != 0) vm_emit(b, save, 2 * g);
                vm_chain(b, w(s, node, W_BODY), depth + 1);
                if (g != 0) vm_emit(b, save, 2 * g + 1);
                break;
            }
            case RE_ALTERNATION: {
                uint32_t jumps[CHAR_ALTS_MAX * 4];
                uint32_t nj = 0;
                for (uint64_t alt = w(s, node, W_BODY); alt != 0 && !b.bad; alt = w(s, alt, W_ALT)) {
                    if (w(s, alt, W_ALT) == 0) {
                        vm_chain(b, alt, depth + 1);
                        break;
                    }
                    const uint32_t split = vm_emit(b, VM_SPLIT);
                    vm_chain(b, alt, depth + 1);
                    if (nj == sizeof jumps / sizeof jumps[0]) b.bad = true;
                    if (b.bad) break;
                    jumps[nj++] = vm_emit(b, VM_JMP);
                    b.p.code[split + 1] = b.p.len / VM_INS;
                }
                for (uint32_t i = 0; i < nj && !b.bad; i++) b.p.code[jumps[i] + 1] = b.p.len / VM_INS;
                break;
            }
            case RE_REPEAT: {
                const uint64_t lo = w(s, node, 1), hi = w(s, node, 2), greedy = w(s, node, 3);
                const uint64_t body = w(s, node, W_BODY);
                if (body == 0 || lo > hi || hi > REPEAT_NO_MAX) {
                    b.bad = true;
                    break;
                }
                if (single_kind(w(s, body, 0)) && w(s, body, W_NEXT) == 0) {
                    vm_emit(b, greedy ? VM_LOOP : VM_LAZY, body, lo, hi);
                    break;
                }
                if (hi == 0) break;  // x{0} takes nothing; its groups stay unset
                if (hi == REPEAT_NO_MAX && lo <= 1 && greedy && w(s, body, 0) == RE_GROUP && w(s, body, W_NEXT) == 0 &&
                    chain_takes_unit(s, body, depth + 1)) {
                    // A greedy loop over a group that cannot match empty, so each iteration takes
                    // a unit: an iteration unsets the groups inside, runs the
                    // body and goes back for another; the choice to stop instead is tried when what
                    // follows fails. The first iteration of x+ is not a choice.
                    const uint64_t g_lo = w(s, node, 7), g_hi = w(s, node, 8);
                    if (g_lo <= g_hi && 2 * g_hi + 1 >= s.capture_slots) {
                        b.bad = true;
                        break;
                    }
                    const uint32_t regs_before = b.regs;
                    if (lo == 1) {
                        if (g_lo <= g_hi) vm_emit(b, VM_RESET, 2 * g_lo, 2 * g_hi + 2);
                        vm_chain(b, body, depth + 1);
                    }
                    const uint32_t head = b.p.len / VM_INS;
                    const uint32_t split = vm_emit(b, VM_SPLIT);
                    if (g_lo <= g_hi) vm_emit(b, VM_RESET, 2 * g_lo, 2 * g_hi + 2);
                    b.loops++;
                    vm_chain(b, body, depth + 1);
                    b.loops--;
                    vm_emit(b, VM_JMP, head);
                    if (!b.bad) b.p.code[split + 1] = b.p.len / VM_INS;
                    // Registers are read on the way that set them, which a loop would break.
                    if (b.regs != regs_before) b.bad = true;
                    break;
                }
                if (hi != 1) {
                    b.bad = true;
                    break;
                }
                // One iteration at most, entered once on any way through the program: its groups
                // are unset when it begins, as an iteration wants them.
                if (lo == 1) {
                    vm_chain(b, body, depth + 1);
                    break;
                }
                if (b.regs == VM_REGS_MAX) {
                    b.bad = true;
                    break;
                }
                const uint32_t r = b.regs++;
                if (greedy) {
                    // A group that cannot begin here leaves only the way without the iteration.
                    uint32_t skip = ~0u;
                    if (w(s, body, 0) == RE_GROUP && (w(s, body, 7) & GUARD_READY) != 0)
                        skip = vm_emit(b, VM_GUARD_SKIP, w(s, body, 2), w(s, body, 3), (w(s, body, 7) & GUARD_HIGH) != 0);
                    const uint32_t split = vm_emit(b, VM_SPLIT);
                    vm_emit(b, VM_OPT_BEGIN, r);
                    if (skip != ~0u) b.guarded = body;
                    vm_chain(b, body, depth + 1);
                    vm_emit(b, VM_OPT_END, r);
                    if (!b.bad) b.p.code[split + 1] = b.p.len / VM_INS;
                    if (!b.bad && skip != ~0u) b.p.code[skip] |= uint64_t(b.p.len / VM_INS) << 16;
                } else {
                    const uint32_t split = vm_emit(b, VM_SPLIT);
                    const uint32_t jmp = vm_emit(b, VM_JMP);
                    if (!b.bad) b.p.code[split + 1] = b.p.len / VM_INS;
                    vm_emit(b, VM_OPT_BEGIN, r);
                    vm_chain(b, body, depth + 1);
                    vm_emit(b, VM_OPT_END, r);
                    if (!b.bad) b.p.code[jmp + 1] = b.p.len / VM_INS;
                }
                break;
            }
            default:  // back-references and lookaround
                b.bad = true;
                break;
        }
    }
}

}  // namespace

void vm_compile(const MatchState& s, uint64_t root, VmProg& out) {
    out.ok = 0;
    out.len = 0;
    if (s.node_words < NODE_WORDS || (s.nodes[5] & N0_LINKS_OK) == 0 || root == 0) return;
    // The trail names a slot in 15 bits.
    if (s.capture_slots > TRAIL_KEPT) return;
    VmBuild b{s, out, 0, false, 0, 0, 0};
    vm_chain(b, root, 0);
    vm_emit(b, VM_MATCH);
    if (b.bad) return;
    out.regs = uint8_t(b.regs);
    // A greedy loop followed (past captures) by a unit: the counts worth trying hold that unit
    // next; when the loop cannot take the unit, only the full run can.
    for (uint32_t at = 0; at < out.len; at += VM_INS) {
        uint64_t* in = out.code + at;
        if (in[0] != VM_LOOP || uni(s)) continue;
        uint32_t nx = at + VM_INS;
        while (nx < out.len && (out.code[nx] == VM_SAVE || out.code[nx] == VM_SAVE_AGAIN)) nx += VM_INS;
        if (nx >= out.len || out.code[nx] != VM_UNIT) continue;
        const uint64_t c = out.code[nx + 1];
        in[0] = !atom_takes(s, in[1], uint32_t(c)) ? uint64_t(VM_LOOP_ONE) : VM_LOOP | (c + 1) << 8;
    }
    out.ok = 1;
}

int64_t vm_run(MatchState& s, const VmProg& p, int64_t start, uint64_t* steps_io) {
    uint64_t* bt = s.kstack + KSTACK_FIRST;
    uint64_t cap = s.kcap - KSTACK_FIRST - 4;
    uint64_t top = 0;
    uint64_t* bt_block = nullptr;  // the heap's block once bt_grow moved the stack there
    uint64_t bt_words = 0;
    const uint64_t limit = s.step_limit;
    // The captures set on the way to here, each with the value it held before: backtracking puts
    // back those set after the choice it returns to. A way that sets more than the trail holds (a
    // group loop's many iterations) moves it to the heap (trail_grow).
    uint16_t trail_local[VM_TRAIL_MAX];
    int64_t trail_old_local[VM_TRAIL_MAX];
    uint16_t* trail = trail_local;
    int64_t* trail_old = trail_old_local;
    uint64_t trail_cap = VM_TRAIL_MAX;
    void* trail_block = nullptr;  // the heap's block once trail_grow moved the trail there
    uint64_t nt = 0;
    // Read on the way only after that way set them (every jump goes forward outside a group loop,
    // and no register is used inside one), so never restored.
    int64_t regs[VM_REGS_MAX];
    uint64_t steps = *steps_io;
    int64_t* caps = s.captures;
    const val::Unit* input = s.input;
    const int64_t length = s.input_length;
    const uint64_t* const code = p.code;
    const uint64_t* in = code;
    int64_t pos = start;
    int64_t r = -1;
    // Every instruction is a step; the limit is tested where the steps can grow without bound
    // (a loop's run, a return to a choice, each start position) and at the end, since between
    // those the program only goes forward.
    if (steps > limit) return -2;
    // Threaded: each instruction jumps to the next one's handler; one that fails goes to `fail`.
    // The table covers every value of the op's low five bits, the ops in this order.
    static_assert(VM_MATCH == 0 && VM_ATOM == 1 && VM_UNIT == 2 && VM_LOOP == 3 && VM_LOOP_ONE == 4 && VM_LAZY == 5 &&
                      VM_SAVE == 6 && VM_SPLIT == 7 && VM_JMP == 8 && VM_OPT_BEGIN == 9 && VM_OPT_END == 10 &&
                      VM_GUARD == 11 && VM_GUARD_SKIP == 12 && VM_BOL == 13 && VM_EOL == 14 && VM_WB == 15 &&
                      VM_RESET == 16 && VM_SAVE_AGAIN == 17,
                  "the handler table follows the ops");
    static void* const ops[32] = {&&op_match,  &&op_atom,       &&op_unit, &&op_loop, &&op_loop,      &&op_lazy,
                                  &&op_save,   &&op_split,      &&op_jmp,  &&op_opt_begin, &&op_opt_end, &&op_guard,
                                  &&op_guard_skip, &&op_bol,    &&op_eol,  &&op_wb,   &&op_reset,     &&op_save_again,
                                  &&op_bad,    &&op_bad,        &&op_bad,  &&op_bad,  &&op_bad,       &&op_bad,
                                  &&op_bad,    &&op_bad,        &&op_bad,  &&op_bad,  &&op_bad,       &&op_bad,
                                  &&op_bad,    &&op_bad};
#define VM_NEXT()                     \
    do {                              \
        steps++;                      \
        goto* ops[in[0] & 0x1F];      \
    } while (0)
#define VM_STEP_ON(cond) \
    do {                 \
        if (!(cond)) goto fail; \
        in += VM_INS;    \
        VM_NEXT();       \
    } while (0)
    VM_NEXT();
op_match:
    r = steps > limit ? -2 : pos;
    goto out;
op_unit: {
    const bool ok = pos < length && input[pos] == in[1];
    pos++;
    VM_STEP_ON(ok);
}
op_atom: {
    int64_t e;
    if (!atom_match(s, in[1], pos, &e)) goto fail;
    pos = e;
    in += VM_INS;
    VM_NEXT();
}
op_loop: {
    int64_t e;
    const uint64_t count = loop_run_in(s, in[1], pos, in[3], &e);
    steps += count;
    if (steps > limit) {
        r = -2;
        goto out;
    }
    if (count < in[2]) goto fail;
    if ((in[0] & 0xFF) == VM_LOOP && count > in[2]) {
        if (top > cap && !bt_grow(&bt, &cap, &bt_block, &bt_words, top)) {
            r = -2;
            goto out;
        }
        bt[top] = BT_LOOP | nt << 8;
        bt[top + 1] = uint64_t(in - code);
        bt[top + 2] = uint64_t(e);
        bt[top + 3] = count;
        top += 4;
    }
    pos = e;
    in += VM_INS;
    VM_NEXT();
}
op_lazy: {
    int64_t e;
    const uint64_t count = loop_run_in(s, in[1], pos, in[2], &e);
    steps += count;
    if (steps > limit) {
        r = -2;
        goto out;
    }
    if (count < in[2]) goto fail;
    pos = e;
    if (count < in[3]) {
        if (top > cap && !bt_grow(&bt, &cap, &bt_block, &bt_words, top)) {
            r = -2;
            goto out;
        }
        bt[top] = BT_LAZY | nt << 8;
        bt[top + 1] = uint64_t(in - code);
        bt[top + 2] = uint64_t(pos);
        bt[top + 3] = count;
        top += 4;
    }
    in += VM_INS;
    VM_NEXT();
}
op_save:
    // Its slot is unset here (set once on a way), and the trail has room (see VM_TRAIL_ONCE).
    trail[nt++] = uint16_t(in[1]);
    caps[in[1]] = pos;
    in += VM_INS;
    VM_NEXT();
op_save_again:
    if (nt >= trail_cap - VM_TRAIL_ONCE && !trail_grow(&trail, &trail_old, &trail_cap, &trail_block, nt)) {
        r = -2;
        goto out;
    }
    trail[nt] = uint16_t(in[1] | TRAIL_KEPT);
    trail_old[nt++] = caps[in[1]];
    caps[in[1]] = pos;
    in += VM_INS;
    VM_NEXT();
op_reset:
    for (uint64_t k = in[1]; k < in[2]; k++) {
        if (caps[k] == -1) continue;
        if (nt >= trail_cap - VM_TRAIL_ONCE && !trail_grow(&trail, &trail_old, &trail_cap, &trail_block, nt)) {
            r = -2;
            goto out;
        }
        trail[nt] = uint16_t(k | TRAIL_KEPT);
        trail_old[nt++] = caps[k];
        caps[k] = -1;
    }
    in += VM_INS;
    VM_NEXT();
op_bad:
    r = -1;
    goto out;
op_split:
    if (top > cap && !bt_grow(&bt, &cap, &bt_block, &bt_words, top)) {
        r = -2;
        goto out;
    }
    bt[top] = BT_BRANCH | nt << 8;
    bt[top + 1] = in[1] * VM_INS;
    bt[top + 2] = uint64_t(pos);
    top += 4;
    in += VM_INS;
    VM_NEXT();
op_jmp:
    in = code + in[1] * VM_INS;
    VM_NEXT();
op_opt_begin:
    regs[in[1]] = pos;
    in += VM_INS;
    VM_NEXT();
op_opt_end:
    VM_STEP_ON(pos != regs[in[1]]);
op_guard: {
    if (pos >= length) goto fail;
    const uint32_t u = input[pos];
    VM_STEP_ON(u >= 128 ? in[3] != 0 : (((u < 64 ? in[1] : in[2]) >> (u & 63)) & 1) != 0);
}
op_guard_skip: {
    bool may = false;
    if (pos < length) {
        const uint32_t u = input[pos];
        may = u >= 128 ? in[3] != 0 : (((u < 64 ? in[1] : in[2]) >> (u & 63)) & 1) != 0;
    }
    in = may ? in + VM_INS : code + (in[0] >> 16) * VM_INS;
    VM_NEXT();
}
op_bol:
    VM_STEP_ON(pos == 0 || ((s.flags & FLAG_M) && pos <= length && is_line_terminator(input[pos - 1])));
op_eol:
    VM_STEP_ON(pos == length || ((s.flags & FLAG_M) && pos < length && is_line_terminator(input[pos])));
op_wb: {
    const bool a = is_word(s, pos - 1), c = is_word(s, pos);
    VM_STEP_ON(in[1] == 0 ? a != c : a == c);
}
fail:
    // Back to the latest choice, unsetting the captures set since.
    for (;;) {
        if (top == 0) {
            while (nt > 0) trail_undo(caps, trail, trail_old, --nt);
            r = -1;
            goto out;
        }
        if (++steps > limit) {
            r = -2;
            goto out;
        }
        top -= 4;
        const uint64_t head = bt[top];
        const uint64_t mark = head >> 8;
        while (nt > mark) trail_undo(caps, trail, trail_old, --nt);
        const uint64_t* lp = code + bt[top + 1];
        pos = int64_t(bt[top + 2]);
        if ((head & 0xFF) == BT_BRANCH) {
            in = lp;
            VM_NEXT();
        }
        uint64_t count = bt[top + 3];
        if ((head & 0xFF) == BT_LOOP) {
            // One count fewer; with a unit that must follow, the counts before it are passed over.
            pos = prev_pos(s, pos);
            count--;
            const uint64_t want = lp[0] >> 8;
            if (want != 0) {
                while (count > lp[2] && (pos >= length || uint64_t(input[pos]) + 1 != want)) {
                    pos--;
                    count--;
                    steps++;
                }
                if (steps > limit) {
                    r = -2;
                    goto out;
                }
            }
            if (count > lp[2]) {
                bt[top + 2] = uint64_t(pos);
                bt[top + 3] = count;
                top += 4;
            }
            in = lp + VM_INS;
            VM_NEXT();
        }
        // BT_LAZY: one count more, if the node takes the next character.
        int64_t e;
        if (!atom_match(s, lp[1], pos, &e)) continue;
        pos = e;
        count++;
        if (count < lp[3]) {
            bt[top + 2] = uint64_t(pos);
            bt[top + 3] = count;
            top += 4;
        }
        in = lp + VM_INS;
        VM_NEXT();
    }
#undef VM_STEP_ON
#undef VM_NEXT
out:
    if (bt_block != nullptr) mem::heap_free(bt_block, bt_words * sizeof(uint64_t));
    if (trail_block != nullptr) mem::heap_free(trail_block, trail_cap * TRAIL_ENTRY_BYTES);
    *steps_io = steps;
    return r;
}

}  // namespace regexp

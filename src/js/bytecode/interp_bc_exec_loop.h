// The macros of the main loop's handlers: operand fields, sites, results, failure and dispatch.
// Included by interp_bc_exec.cpp alone, just before run_loop, which undefines them at its end.
#pragma once

#define LOAD_CONSTANTS()                                                                   \
    do {                                                                                  \
        klen = gc::vec_len(F->constants);                                                  \
        kdata = klen != 0 ? F->constants->data + F->constants->head : nullptr;              \
    } while (0)
    // The slot of the site at pc (NO_IC when none) and its words (null when none), read from the
    // tables each time: keeping them in locals cost every handler call a reload.
#define SITE_SLOT() ((pc < st.ic_index.len ? st.ic_index.ptr[pc] : 0u) - 1u)
#define SITE_WORDS(slot)                                                                          \
    ((slot) != bc::NO_IC && (uint64_t(slot) + 1) * bc::IC_WORDS <= st.ic_words.len                 \
         ? st.ic_words.ptr + uint64_t(slot) * bc::IC_WORDS                                         \
         : nullptr)
    // The words of a property site's slot (not NO_IC), unchecked: a slot attached to an
    // instruction was made by ic_new_slot, which covered its words, and ic_words never shrinks.
#define PROP_SITE_WORDS(slot) (st.ic_words.ptr + uint64_t(slot) * bc::IC_WORDS)
    // The slot of the getp or setp at pc, unchecked: the compiler emits every one with a slot
    // (a pass whose slot could not be attached is refused and its code cut back), so the index
    // table covers pc and holds slot + 1 there.
#define PROP_SITE_SLOT() (st.ic_index.ptr[pc] - 1u)
#define next (pc + 2)
#define imm (code[pc + 1])
#define a ((w >> 8) & 0xFF)
#define b ((w >> 16) & 0xFF)
#define cc (w >> 24)
    // The frame of a for-of step of a generator at the itnext at pc, when gen_step_frame gives one
    // (a chunk added when only the arena lacked room): then `then` and the run goes on in it.
#define GEN_STEP(...)                                                                                     \
    do {                                                                                                  \
        LoopFrame* lf_ = gen_step_frame(realm, st, ar, F, w, pc);                                         \
        if (lf_ == GEN_STEP_ROOM) {                                                                       \
            lf_ = nullptr;                                                                                \
            const uint64_t chunk_bytes = arena_next_size(ar);                                            \
            if (arena_room(c, ar.low != nullptr ? ar.low : static_cast<char*>(__builtin_frame_address(0)), \
                           chunk_bytes)) {                                                                \
                arena_add(ar, __builtin_alloca(chunk_bytes), chunk_bytes);                                \
                lf_ = gen_step_frame(realm, st, ar, F, w, pc);                                            \
                if (lf_ == GEN_STEP_ROOM) lf_ = nullptr;                                                  \
            }                                                                                             \
        }                                                                                                 \
        if (lf_ != nullptr) {                                                                             \
            __VA_ARGS__;                                                                                  \
            F = &lf_->f;                                                                                  \
            R = F->registers;                                                                             \
            pc = F->pc;                                                                                   \
            DISPATCH();                                                                                   \
        }                                                                                                 \
    } while (0)
    // A number result: a fresh box unless it is a small integer.
#define NUM_RESULT(d)                                                  \
    do {                                                               \
        const uint64_t nv_ = number_word(realm, (d));                  \
        if (nv_ == 0) FAIL(STATUS_NO_MEMORY);                          \
        R[a] = nv_;                                                    \
        pc = next;                                                     \
        DISPATCH();                                                    \
    } while (0)
    // The number result of add, sub or mul on the number words x_ and y_: into the box of an
    // operand its immediate marks as made for this instruction alone, when the result needs one.
#define NUM_RESULT_IN(d, x_, y_)                                       \
    do {                                                               \
        const double d_ = (d);                                         \
        uint64_t nv_ = smi_word_of(d_);                                \
        if (nv_ == 0) {                                                \
            const uint32_t fr_ = imm;                                  \
            if ((fr_ & bc::ARITH_FRESH_B) && !val::is_smi(x_)) nv_ = x_; \
            else if ((fr_ & bc::ARITH_FRESH_C) && !val::is_smi(y_)) nv_ = y_; \
            if (nv_ != 0) reinterpret_cast<val::JsNum*>(nv_)->num = d_; \
            else if ((nv_ = box_word(realm, d_)) == 0) FAIL(STATUS_NO_MEMORY); \
        }                                                              \
        R[a] = nv_;                                                    \
        pc = next;                                                     \
        DISPATCH();                                                    \
    } while (0)
    // A small-integer result the operands already bound to the int32 range or to uint32.
#define SMI32_RESULT(n_)                                               \
    do {                                                               \
        R[a] = val::smi_new(int64_t(n_));                              \
        pc = next;                                                     \
        DISPATCH();                                                    \
    } while (0)
// A status ends every frame of the loop: the calls it runs give back their depth, and a
// generator's frame completes its generator.
#define FAIL(status_)                                             \
    do {                                                          \
        const uint32_t fs_ = (status_);                           \
        while (F != &base) {                                      \
            LoopFrame* lf_ = reinterpret_cast<LoopFrame*>(F);     \
            if (lf_->construct == FRAME_GEN)                      \
                gen::gen_bc_done(gen_of(lf_));                    \
            c.depth--;                                            \
            F = lf_->caller;                                      \
        }                                                         \
        return {fs_, undef_word(realm)};                          \
    } while (0)
// The empty asm differs at every use (its operand is the use's own number), so the compiler
// cannot merge the dispatch tails of handlers into one shared jump, which would predict badly.
#define DISPATCH()                                   \
    do {                                             \
        w = code[pc];                                \
        __asm__ volatile("" ::"i"(__COUNTER__));     \
        goto* labels[w & 0xFF];                      \
    } while (0)
    // A comparison's boolean; when the next instruction is a jf or jt testing it, that jump is
    // taken here as it would take it, saving the dispatch between the two. The register is still
    // written unless the jump marks it a temporary no one reads after it (JUMP_TEST_DEAD); a jump
    // left to its own handler reads it.
    // Only a jump taken needs no iteration level open (jf's own rule); falling through never does.
    // A jt taken backwards owes a budget step: its own handler takes it.
#define BOOL_RESULT(t_)                                                                         \
    do {                                                                                        \
        const bool t__ = (t_);                                                                  \
        const uint32_t nw_ = code[pc + 2];                                                      \
        const bool dead_ = (nw_ >> 8 & 0xFF) == bc::JUMP_TEST_DEAD;                              \
        /* the next opcode, and 0 in bits 16-23 when it tests register a (c is no jump's) */    \
        const uint32_t nx_ = (nw_ ^ (w << 8)) & 0x00FF00FFu;                                    \
        if (nx_ == bc::OP_JF) {                                                                 \
            if (t__) {                                                                          \
                if (!dead_) R[a] = F->true_value;                                               \
                pc += 4;                                                                        \
                DISPATCH();                                                                     \
            }                                                                                   \
            if (jump_stays(F, code[pc + 3])) {                                                  \
                if (!dead_) R[a] = F->false_value;                                              \
                pc = code[pc + 3];                                                              \
                DISPATCH();                                                                     \
            }                                                                                   \
        } else if (nx_ == bc::OP_JT) {                                                          \
            if (!t__) {                                                                         \
                if (!dead_) R[a] = F->false_value;                                              \
                pc += 4;                                                                        \
                DISPATCH();                                                                     \
            }                                                                                   \
            if (code[pc + 3] > pc + 4 && jump_stays(F, code[pc + 3])) {                         \
                if (!dead_) R[a] = F->true_value;                                               \
                pc = code[pc + 3];                                                              \
                DISPATCH();                                                                     \
            }                                                                                   \
        }                                                                                       \
        R[a] = t__ ? F->true_value : F->false_value;                                            \
        pc = next;                                                                              \
        DISPATCH();                                                                             \
    } while (0)
    // The boolean of lt, le, gt or ge. A nonzero immediate pairs the compare with the forward jf
    // or jt after it on a dead temporary (bc_pair_compares): twice the target, plus 1 for jt. The
    // jump is taken here without decoding it; one that would leave an iteration level is left to
    // the jump's own handler, which reads the register.
#define CMP_RESULT(t_)                                                                          \
    do {                                                                                        \
        const bool k__ = (t_);                                                                  \
        const uint32_t h_ = imm;                                                                \
        if (h_ != 0) {                                                                          \
            if (k__ != bool(h_ & 1)) {                                                          \
                pc += 4;                                                                        \
                DISPATCH();                                                                     \
            }                                                                                   \
            if (jump_stays(F, h_ >> 1)) {                                                       \
                pc = h_ >> 1;                                                                   \
                DISPATCH();                                                                     \
            }                                                                                   \
            R[a] = k__ ? F->true_value : F->false_value;                                        \
            pc = next;                                                                          \
            DISPATCH();                                                                         \
        }                                                                                       \
        BOOL_RESULT(k__);                                                                       \
    } while (0)

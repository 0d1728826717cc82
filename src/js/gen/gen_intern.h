// The resumable evaluator's own view of its two records: the words of `val::GenState` and
// `val::GenFrame` under the names the evaluator gives them, each store through the write barrier,
// and the small helpers every step file shares. Only the gen_*.cpp files include it.
#pragma once
#include <cstdint>

#include "js/front/ast.h"
#include "js/gen/gen.h"
#include "js/interp/interp.h"
#include "js/value/val.h"

namespace gen {

using val::Env;
using val::GenFrame;
using val::GenState;

// GenState words.
inline GenFrame* st_top(const GenState* s) { return s->frames; }
inline void st_set_top(GenState* s, GenFrame* f) { gc::set(s, &s->frames, f); }
inline uint64_t st_value(const GenState* s) { return s->val1; }
inline void st_set_value(GenState* s, uint64_t v) { gc::set(s, &s->val1, v); }
inline uint64_t st_sent(const GenState* s) { return s->val2; }
inline void st_set_sent(GenState* s, uint64_t v) { gc::set(s, &s->val2, v); }
inline uint64_t st_promise(const GenState* s) { return s->ref1; }
inline void st_set_promise(GenState* s, uint64_t v) { gc::set(s, &s->ref1, v); }
inline gc::GcVec* st_queue(const GenState* s) { return reinterpret_cast<gc::GcVec*>(s->ref2); }
inline void st_set_queue(GenState* s, gc::GcVec* q) { gc::set(s, &s->ref2, reinterpret_cast<uint64_t>(q)); }
inline uint64_t st_mode(const GenState* s) { return s->is_async; }
// BODY_BYTECODE (gen.h): the body kind of a plain generator whose body runs as bytecode.
inline gc::GcVec* st_bc_save(const GenState* s) { return reinterpret_cast<gc::GcVec*>(s->ref1); }
inline void st_set_bc_save(GenState* s, gc::GcVec* v) { gc::set(s, &s->ref1, reinterpret_cast<uint64_t>(v)); }
inline uint64_t st_body_kind(const GenState* s) { return s->word1; }
inline void st_set_body_kind(GenState* s, uint64_t k) { s->word1 = k; }
inline uint64_t st_resume_mode(const GenState* s) { return s->word2; }
inline void st_set_resume_mode(GenState* s, uint64_t m) { s->word2 = m; }
// A yield of a generator whose operand cannot suspend stops without a frame of its own: the
// suspend word then carries SUSPEND_INLINE, and the resumption hands the sent value (or the
// throw or return) to the frame that was running, as the yield's frame would have on its pop.
constexpr uint64_t SUSPEND_INLINE = 256;
inline uint64_t st_suspend_kind(const GenState* s) { return s->word3 & (SUSPEND_INLINE - 1); }
inline bool st_inline_yield(const GenState* s) { return (s->word3 & SUSPEND_INLINE) != 0; }
inline void st_set_suspend_kind(GenState* s, uint64_t k) { s->word3 = k; }

// GenFrame words.
inline GenFrame* fr_parent(const GenFrame* f) { return f->below; }
inline void fr_set_env(GenFrame* f, Env* e) { gc::set(f, &f->env, e); }
inline uint64_t fr_slot_a(const GenFrame* f) { return f->val1; }
inline void fr_set_slot_a(GenFrame* f, uint64_t v) { gc::set(f, &f->val1, v); }
inline uint64_t fr_slot_b(const GenFrame* f) { return f->val2; }
inline void fr_set_slot_b(GenFrame* f, uint64_t v) { gc::set(f, &f->val2, v); }
inline uint64_t fr_slot_c(const GenFrame* f) { return f->val3; }
inline void fr_set_slot_c(GenFrame* f, uint64_t v) { gc::set(f, &f->val3, v); }
inline gc::GcVec* fr_items(const GenFrame* f) { return reinterpret_cast<gc::GcVec*>(f->ref1); }
inline void fr_set_items(GenFrame* f, gc::GcVec* v) { gc::set(f, &f->ref1, reinterpret_cast<uint64_t>(v)); }
inline uint64_t fr_iter(const GenFrame* f) { return f->ref2; }
inline void fr_set_iter(GenFrame* f, uint64_t v) { gc::set(f, &f->ref2, v); }
inline uint32_t fr_node(const GenFrame* f) { return uint32_t(f->node); }
inline uint64_t fr_phase(const GenFrame* f) { return f->word1; }
inline void fr_set_phase(GenFrame* f, uint64_t p) { f->word1 = p; }
inline uint64_t fr_cursor(const GenFrame* f) { return f->word2; }
inline void fr_set_cursor(GenFrame* f, uint64_t c) { f->word2 = c; }
inline uint64_t fr_extra(const GenFrame* f) { return f->word3; }
inline void fr_set_extra(GenFrame* f, uint64_t x) { f->word3 = x; }
inline uint64_t fr_label(const GenFrame* f) { return f->word4; }
inline void fr_set_label(GenFrame* f, uint64_t l) { f->word4 = l; }
inline uint64_t fr_kind(const GenFrame* f) { return f->word5; }
inline void fr_set_kind(GenFrame* f, uint64_t k) { f->word5 = k; }

// Answers of steps.
inline StepResult step_go() { return {STATUS_OK, 0}; }
inline StepResult step_suspend() { return {STATUS_OK, 1}; }
inline StepResult step_fail(uint32_t status) { return {status, 0}; }

// Pops the frame, leaving v in the value register.
inline StepResult pop_with(GenState* s, GenFrame* f, uint64_t v) {
    st_set_value(s, v);
    st_set_top(s, fr_parent(f));
    return step_go();
}
// Hands a frame just popped to the state for its next push. Only for a frame the step that
// popped it no longer uses: frames are held by the state's top word and by the `below` word of
// the frame above, and a step runs only the top frame, so once popped nothing else holds it.
void frame_drop(GenState* s, GenFrame* f);
// pop_with, the frame then dropped.
inline StepResult pop_drop(GenState* s, GenFrame* f, uint64_t v) {
    pop_with(s, f, v);
    frame_drop(s, f);
    return step_go();
}
inline StepResult pop_undef(Realm* realm, GenState* s, GenFrame* f) {
    return pop_with(s, f, val::realm_undefined(realm));
}

// Throws a TypeError with a fixed text; the step then answers go and the driver unwinds.
inline StepResult throw_type(Realm* realm, const char* msg, uint64_t count) {
    Result<uint64_t> t = interp::throw_error(realm, interp::ERR_TYPE, msg, count);
    return {t.status, 0};
}

inline const AstStore& ast_of(const Realm* realm) { return *realm->ast; }

// Function flag (field e) of an arrow whose body is one expression.
constexpr uint32_t FN_CONCISE_BODY = 0x2;

// The realm's key of a JsNames id, of a well-known symbol slot.
Result<uint64_t> name_key(Realm* realm, uint32_t name_id);
Result<uint64_t> wk_key(Realm* realm, uint64_t slot);
// Reads a property of any value; the throw, if any, is left in the state word.
Result<uint64_t> get_named(Realm* realm, uint64_t obj, uint32_t name_id);

}  // namespace gen

// The bytecode executor: the register machine that runs bodies compiled into the function table
// (bc.h), its opcode handlers, inline caches and the JIT coupling.
//
// A run lives in the native stack of the call that makes it: a frame (`BcFrame`) and 128
// registers, no heap record of its own. With the JIT and the timing statistics off, a call from
// the loop of a compiled body it can enter directly runs in that same loop: the callee's frame and
// registers are pushed on a frame stack the loop takes from its own native stack, and its return
// pops back to the caller's pc and registers; anything else runs nested as before. Handlers answer (status, stop): status 0 or an
// out-of-memory status that ends the run; stop 1 when the frame threw, returned or was stopped
// by the budget, the context's state word telling which. Script exceptions are never statuses.
//
// for-of over anything but a plain array keeps its iterator open in an iteration level of the
// frame and takes values one at a time; a jump out of the loop, a return, the end of the run, or
// a throw caught outside the loop closes it (ECMA-262 §7.4.10 IteratorClose).
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/result.h"
#include "js/bytecode/bc.h"
#include "js/interp/entries.h"
#include "js/interp/interp.h"

namespace interp {

// Whether a read of String.prototype's method at a cached slot may answer key on a string: a name
// (no symbol), not empty, and not starting with a digit, since an array index would be answered
// by the string's own element first.
inline bool string_method_name(const val::Realm* realm, uint64_t key) {
    if (val::key_is_symbol(key) || realm->interned == nullptr || val::key_id(key) >= gc::vec_len(realm->interned))
        return false;
    const val::JsStr* name = val::intern_str(realm, val::key_id(key));
    if (name == nullptr || name->len == 0) return false;
    const uint32_t u0 = val::str_at(val::as_value(name), 0);
    return u0 < '0' || u0 > '9';
}

constexpr uint32_t BC_TRY_LEVELS = 8;
constexpr uint32_t BC_ITER_LEVELS = 8;

// Mode word of a run.
constexpr uint64_t BCM_FIXED = 1;    // the caller fixed strictness and this
constexpr uint64_t BCM_STRICT = 2;
constexpr uint64_t BCM_LEXICAL = 4;  // this comes from the environment

// A generator body's run: the loop stops at a yield (BCM_GEN) and marks that it did (BCM_YIELDED).
constexpr uint64_t BCM_GEN = uint64_t(1) << 32;
constexpr uint64_t BCM_YIELDED = uint64_t(1) << 33;
// A frame that generated code built and no helper has made whole yet (jit_rahmen_fertig): the
// call takes its mode word from the site entry, which carries the bit.
constexpr uint64_t BCM_ROH = uint64_t(1) << 40;

// Iteration state words (regs[S + 1]); bit 0 always set so the word reads as a small integer.
constexpr uint64_t BCI_VECTOR = 1;           // (index << 2) | 1: a collected vector in regs[S]
constexpr uint64_t BCI_LIVE = 3;             // (index << 2) | 3: the array in regs[S] itself
constexpr uint64_t BCI_ITER = uint64_t(1) << 50;   // | (level << 2) | 1: an open iterator level
constexpr uint64_t BCI_ITER_DONE = uint64_t(1) << 49;
// With BCI_VECTOR: a for-in's keys, the object at [0]; a key the object no longer has is skipped.
constexpr uint64_t BCI_KEYS = uint64_t(1) << 48;

// An open iterator of a for-of loop of this frame.
struct BcIterLevel {
    IterRec rec;
    uint32_t reg;     // the loop's state register S
    uint32_t lo;      // loop head (its itnext); 0 until the first itnext
    uint32_t hi;      // the loop's exit target; a jump outside [lo, hi) leaves the loop
    uint32_t try_at;  // try levels recorded when it was opened
};

struct BcFrame {
    uint64_t* registers;
    bc::BcState* bc;
    InterpCtx* ctx;
    val::Env* env;
    uint64_t this_value;
    uint64_t mode;
    // The strict byte and the seven behind it, written together (bc_frame_strict): a frame that
    // generated code built takes the eight from its call-site entry's word 3, so that there
    // regs_frei is 1 + the body's register count, the registers from that count up to
    // JIT_RUF_REGS never written; 0 in any other frame but the executor's loop frames.
    uint8_t strict;
    uint8_t strict_rest[4];
    uint8_t regs_frei;
    uint8_t strict_pad[2];
    uint64_t pc;
    uint64_t result;
    gc::GcVec* constants;
    uint64_t undefined_value;
    uint64_t true_value;
    uint64_t false_value;
    val::Env* global_env;
    uint64_t try_depth;
    uint32_t try_insn[BC_TRY_LEVELS];
    val::Env* try_env[BC_TRY_LEVELS];
    uint64_t iter_depth;
    BcIterLevel iters[BC_ITER_LEVELS];
    // The argument list of a run from a forwarding entry (fwdapply): the caller's words, alive
    // until the run returns; null in a run of a forwarding body's environment entry. Only such
    // bodies read these words, and the next three only while in_args is set.
    const uint64_t* in_args;
    uint64_t in_argc;
    JsObj* callee;      // the function of that run
    uint64_t args_obj;  // its arguments object once one was made, else 0
};

static_assert(offsetof(BcFrame, strict) == offsetof(BcFrame, mode) + 8 && offsetof(BcFrame, pc) == offsetof(BcFrame, strict) + 8,
              "the call flags, the strict byte with its seven and the position follow one another");
static_assert(offsetof(BcFrame, regs_frei) == offsetof(BcFrame, strict) + 5, "byte 5 of the strict word");
inline void bc_frame_strict(BcFrame& f, uint64_t strict) {
    __builtin_memcpy(reinterpret_cast<uint8_t*>(&f) + offsetof(BcFrame, strict), &strict, sizeof strict);
}

// (status, stop) of a handler.
struct BcRes {
    uint32_t status;
    uint32_t stop;
};
constexpr BcRes BC_GO = {STATUS_OK, 0};
constexpr BcRes BC_STOP = {STATUS_OK, 1};

using BcHandler = BcRes (*)(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, uint32_t imm);

// How a handler ends: stopped with undefined, after a call that may have left a completion, and
// storing a result into a register.
inline BcRes stop(BcFrame& f) {
    f.result = f.undefined_value;
    return BC_STOP;
}

inline BcRes after(BcFrame& f, uint32_t status) {
    if (status != STATUS_OK) return {status, 0};
    if (f.ctx->state != ST_NORMAL) return stop(f);
    return BC_GO;
}

// The element storage an array literal is made with: its c leading elements, or the imm elements
// it has in all (a spread counting as one) up to ARRAY_PRESIZE_MAX, so that it takes no doubling
// per push; just the c constants of a literal of literals.
constexpr uint32_t ARRAY_PRESIZE_MAX = 4096;
inline uint32_t bc_array_room(uint32_t c, uint32_t imm) {
    if (imm & bc::NEWARR_CONSTS) return c;
    return imm < c ? c : imm < ARRAY_PRESIZE_MAX ? imm : ARRAY_PRESIZE_MAX;
}

inline BcRes store(BcFrame& f, const Result<uint64_t>& r, uint32_t dst) {
    if (!r.ok()) return {r.status, 0};
    f.registers[dst] = r.value;
    if (f.ctx->state != ST_NORMAL) return stop(f);
    return BC_GO;
}

// ---- Entry, runs and calls
void regs_leer(uint64_t* regs);
// tries (null none): the frame whose try levels the run starts with, as a body that generated
// code began goes on in the executor.
Result<uint64_t> bc_exec_n(Realm* realm, uint32_t start, const uint64_t* args, uint64_t argc, val::Env* env,
                           uint32_t nregs, uint64_t this_v, uint64_t mode, uint32_t end,
                           const BcFrame* tries = nullptr);
// bc_exec_n (no JIT offer) for the run of a forwarding body: fwd_args the run's own argument words.
Result<uint64_t> bc_exec_fwd(Realm* realm, uint32_t start, const uint64_t* args, uint64_t argc, val::Env* env,
                             uint32_t nregs, uint64_t this_v, uint64_t mode, const uint64_t* fwd_args,
                             uint64_t fwd_argc, JsObj* fwd_callee, const BcFrame* tries = nullptr);
// A stopped frame's unwinding as the executor's: 1 when a try level caught the throw (go on at
// f.pc), 0 when the run ends.
Result<uint8_t> bc_unwind(Realm* realm, BcFrame& f);
Result<uint64_t> bc_run(Realm* realm, uint32_t entry, uint32_t nregs, val::Env* env);
Result<uint64_t> bc_exec(Realm* realm, uint32_t start, const uint64_t* args, uint64_t argc, val::Env* env);
// new from the loop with the JIT off, of a plain function with a compiled body: 1 done (*res the
// handler's answer), 0 when the case is not this one (nothing has happened then).
// A body that runs in an environment of its own made for the call (simple parameters; for a
// construction a class's constructor too, whose answer for a derived class is the environment's
// this unless the body returns an object).
bool bc_env_entry_ok(Realm* realm, const bc::BcState& st, const JsObj* fn, bool construct);
// The environment of such a call of callee (which bc_env_entry_ok took) with this_v (the fresh
// object of a construction) and args, as the general call makes it, for a caller that has taken
// the depth level and the budget step and runs the body itself: the Env's address, or
// BC_ENV_WURF when making it threw (the completion pending), BC_ENV_FEHLER on a failure.
constexpr uint64_t BC_ENV_WURF = 1;
constexpr uint64_t BC_ENV_FEHLER = 2;
uint64_t bc_env_machen(Realm* realm, BcFrame& caller, uint64_t callee, uint64_t this_v, const uint64_t* args,
                       uint64_t argc, bool construct);
// For such a caller of a base class's constructor's fast entry: the instance fields and private
// methods of this_v, the fresh object; the answers of bc_env_machen, the constructor's closure
// environment in place of an Env made.
uint64_t bc_felder_machen(Realm* realm, uint64_t callee, uint64_t this_v);
int bc_new_direct(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, BcRes* res);
// call or callt (op) of a built-in function from the loop, or from a JIT call site past its own
// cases: the built-in as call_internal calls it (a view on the registers for those that only read
// their arguments), without the attempts at a compiled callee; bc_native_leaf has taken the cases
// that need no call level. 1 done (*out the handler's answer), 0 at the depth limit or with the
// native stack short (nothing has happened then).
int bc_call_native(Realm* realm, BcFrame& f, uint32_t op, uint32_t a, uint32_t b, uint32_t n, BcRes* out);
// What the call paths know of a built-in by its NativeId, in one byte: its case in bc_native_leaf
// (the ART_FALL bits: charCodeAt, charAt, String.fromCharCode, push and pop, the Math functions
// of math_on_words, whose case also hands indexOf on; ART_KEIN none), whether it only reads its
// argument words, never keeping, growing or handing on the vector (ART_VIEW), and whether it is
// a generator's next or a promise's then (ART_GEN). The ids below ART_IDS from a table, the
// others reckoned.
constexpr uint8_t ART_KEIN = 0, ART_CODE = 1, ART_FCC = 2, ART_FELD = 3, ART_MATH = 4, ART_CHAR = 5, ART_FALL = 7;
constexpr uint8_t ART_VIEW = 8, ART_GEN = 16;
constexpr uint64_t ART_IDS = 4096;
struct NativeArtTafel {
    uint8_t art[ART_IDS];
};
extern const NativeArtTafel native_art_tafel;
uint8_t native_art_ferne(uint64_t id);
inline uint8_t native_art(uint64_t id) {
    if (id < ART_IDS) [[likely]]
        return native_art_tafel.art[id];
    return native_art_ferne(id);
}
// The part of bc_call_native that needs no argument list, no call level and no script: the Math
// functions whose answer math_on_words gives, charCodeAt and charAt of a small integer on a
// string, String.fromCharCode of one, push of one value and pop on a plain dense array
// (jh_feld), and indexOf of a string in a string (text_suche_blatt), the answer in register a
// of the call instruction `word`, whose callee is a built-in with the leaf case `fall` (not
// ART_KEIN). 1 done, 0 nothing done (the caller goes on with bc_call_native).
int bc_native_leaf(Realm* realm, BcFrame& f, uint32_t word, uint32_t fall);
// String.prototype.indexOf on the string this_v of the string args[0], from the start or from a
// small-integer position args[1] (argc words at args): the index as a small integer. 0 for any
// other case, nothing done then. Runs no script and makes nothing on the collected heap.
uint64_t text_suche_blatt(uint64_t this_v, const uint64_t* args, uint64_t argc);
// NativeIds of a generator's next and a promise's then, which the loop hands to bc_gen_next_call
// before any other check.
constexpr uint64_t NATIVE_GEN_NEXT = 30000;
constexpr uint64_t NATIVE_THEN = 30013;
// call or callt (the instruction `word`) of a generator's next or a promise's then: the handler at
// once, as bc_call_native would reach it after its other cases. 1 done (*out the handler's answer),
// 0 at the depth limit (nothing has happened then).
int bc_gen_next_call(Realm* realm, BcFrame& f, uint32_t word, BcRes* out);
// A Math function (index from Math.abs) on number words, for the cases whose answer needs no
// conversion and is the hardware's own, exact or correctly rounded, and not NaN; false leaves the
// call to the built-in.
bool math_on_words(uint64_t index, const uint64_t* args, uint32_t argc, double* r);
// call or callt (op) past the fast entry, which the caller found missing.
BcRes bc_call_general(Realm* realm, BcFrame& f, uint32_t op, uint32_t a, uint32_t b, uint32_t c);
Result<uint64_t> bc_unary(Realm* realm, uint32_t op, uint64_t v);
// ---- Generator bodies compiled to bytecode
// A suspended run lives in a collected vector (references and small integers only): the pc of
// the yield it stopped at (0 before the first run), the entry, the environment, the try and
// iteration levels, then the registers.
Result<gc::GcVec*> bc_gen_save_new(Realm* realm, uint32_t entry, uint32_t nregs);
void ctx_set_bc(Realm* realm, bc::BcState* st);
uint8_t ctx_bc_on(Realm* realm);
void ctx_set_bc_on(Realm* realm, uint8_t on);

// ---- The cold path and the handlers
BcRes bc_kalt(Realm* realm, BcFrame& f, uint32_t word, uint32_t imm);
uint8_t bc_fang(Realm* realm, BcFrame& f);
// Budget step of a backward jump: 0 when the budget ran out (the frame then stops).
int bc_budget_step(Realm* realm, BcFrame& f);
void frames_clear_dead(BcFrame& f);
// The budget step of a call or a jump in frame f: a step that does more than count first clears
// the unused words of f and the frames under it after a collection (frames_clear_dead).
[[gnu::always_inline]] inline int frame_step(Realm* realm, BcFrame& f) {
    InterpCtx& c = *f.ctx;
    if (--c.countdown != 0) [[likely]] return 1;
    frames_clear_dead(f);
    return budget_take(realm, c);
}
// Closes the iteration levels a jump to target leaves.
BcRes bc_iter_jump(Realm* realm, BcFrame& f, uint64_t target);
// Closes iteration levels opened after try level `keep` (all of them for keep 0), innermost
// first, with whatever completion is pending.
uint32_t bc_iter_close_above(Realm* realm, BcFrame& f, uint64_t keep);

#define BCK(name) BcRes bck_##name(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, uint32_t imm)
BCK(halt); BCK(ldname); BCK(stname); BCK(ldk); BCK(mov); BCK(add); BCK(lt); BCK(jf); BCK(jmp);
BCK(toprim); BCK(getp); BCK(call); BCK(callt); BCK(sub); BCK(mul); BCK(le); BCK(gt); BCK(ge);
BCK(bin); BCK(setp); BCK(geti); BCK(seti); BCK(jt); BCK(ret); BCK(retu); BCK(escx); BCK(escs);
BCK(ldundef); BCK(un); BCK(new); BCK(ldthis); BCK(typeofn); BCK(getpr); BCK(ldslot); BCK(stslot);
BCK(setpr); BCK(resv); BCK(func); BCK(incr); BCK(decr); BCK(newobj); BCK(defp); BCK(defpr);
BCK(initb); BCK(hole); BCK(tdz); BCK(try); BCK(endtry); BCK(throw); BCK(jnul); BCK(jk);
BCK(newarr); BCK(apush); BCK(pushenv); BCK(popenv); BCK(iterenv); BCK(items); BCK(itnext);
BCK(bind); BCK(fwdapply); BCK(newre); BCK(yield); BCK(unbekannt);
#undef BCK

// ---- Inline caches
void bc_name_ic_fuellen(Realm* realm, bc::BcState& st, uint32_t insn, val::Env* env, uint64_t key, uint8_t store);
void bc_name_ic_oertlich(Realm* realm, bc::BcState& st, uint32_t insn, val::Env* env, uint64_t key, uint8_t store);
Result<uint64_t> bc_ldname_ic(Realm* realm, bc::BcState& st, uint32_t insn, val::Env* env, uint64_t key);
// wide (reads only, key a name other than "length"): the receiver and the prototypes passed may
// also be arrays, built-in functions and RegExps (bc_name_map_complete).
void bc_platz_ic_fuellen(bc::BcState& st, uint32_t insn, uint64_t obj, uint64_t key, uint8_t store,
                         uint8_t wide = 0);
// Objects whose own properties under a name key (no array index) other than "length" are all in
// their map: arrays and built-in functions too, whose methods (push, call, apply) live on
// prototypes the plain probes leave out, RegExps, whose exec and test do, and Maps and Sets,
// whose entries are no properties.
inline bool bc_name_map_complete(const JsObj* o) {
    return o && !(o->flags & val::OBJ_NO_IC) &&
           (o->cls == val::CLS_ORDINARY || o->cls == val::CLS_FUNCTION || o->cls == val::CLS_NATIVE ||
            o->cls == val::CLS_ARRAY || o->cls == val::CLS_REGEXP || o->cls == val::CLS_MAP ||
            o->cls == val::CLS_SET);
}
// bc_proto_treffer for a read site of a name key other than "length", obj and every object up to
// the holder bc_name_map_complete.
// With code_word (the site's word 7, which the walk cannot move), a hit found near the key's
// home slot rather than at the cached one becomes the site's prototype code.
Prop* bc_proto_treffer_weit(JsObj* obj, uint32_t code, uint64_t key, uint32_t* code_word = nullptr);
// The prototype memo of a read site's words w (the site's key found as the data Prop p of the
// depth-th object of o's chain, every object before it proved without the key): the objects
// from o's prototype to the holder become watched, so that a change of their keys, attributes
// or prototypes moves the epoch the memo records.
void bc_proto_memo_fuellen(uint32_t* w, JsObj* o, uint32_t depth, Prop* p);
// bc_proto_treffer_weit at a read site whose prototype memo did not serve (w the site's words,
// code its word 7): a hit renews a memo older than the epoch, since a site whose walk hits never
// reaches the fill; a memo over another prototype stays, or receivers of alternating kinds would
// rewrite it at every access. Before the walk, the state's prototype memo (BcProtoMemo) for obj's
// prototype and the key answers while it holds and obj lacks the key; a walk that hits fills it.
Prop* bc_proto_walk_memo(bc::BcState& st, JsObj* obj, uint32_t code, uint64_t key, uint32_t* w);
// The add form of a store site: the probe adds the key to obj with the value when the form still
// proves the add (1), else changes nothing (0); the fill records a store that has just added it.
// The add form of a store site's slot: words 0-1 the receiver's prototype, word 4 (landing slot
// + 1) << 8 | log2(table cap) << 3 | chain depth (at least 256 when set), and the low version
// words of the chain's objects up to that depth in words IC_ADD_VER_WORD[i].
constexpr uint32_t IC_ADD_DEPTH = 4;
constexpr uint32_t IC_ADD_VER_WORD[IC_ADD_DEPTH] = {2, 3, 5, 7};
// Word 4 of the add form: (landing table slot + 1) << IC_ADD_SLOT_SHIFT | the landing slot's
// distance from the key's home slot (at most IC_ADD_DIST_MAX) << 8 | log2 of the table size << 3
// | chain depth. With the distance kept, an add needs no hash of its key.
constexpr uint32_t IC_ADD_SLOT_SHIFT = 12;
constexpr uint32_t IC_ADD_DIST_MAX = 15;
Result<uint8_t> bc_add_probe(Realm* realm, bc::BcState& st, uint32_t slot, uint64_t obj, uint64_t key, uint64_t value);
// A receiver an add form may serve: plain, extensible, unwatched, with the stores' own hook.
inline bool bc_add_receiver_ok(const Realm* realm, const JsObj* o) {
    return val::obj_ic_tauglich(o) && (o->flags & (val::OBJ_EXTENSIBLE | val::OBJ_WATCHED)) == val::OBJ_EXTENSIBLE &&
           realm->ctx->storage_set_hook == &storage_set_stub_rec;
}
// Every slot from home up to (not including) s is taken (a live key other than k, or a deleted
// slot, which a put never fills): the probe for k passes them all, and s is where the put lands.
inline bool bc_add_path_ok(const val::PropTable* m, uint64_t home, uint64_t s, uint64_t key) {
    const uint64_t mask = m->cap - 1;
    const uint64_t* t = val::prop_slots(m);
    for (uint64_t i = home; i != s; i = (i + 1) & mask) {
        const uint64_t w = t[val::PROP_SLOT_WORDS * i];
        if (w == val::KEY_EMPTY || w == key) return false;
    }
    return true;
}
// bc_add_probe for a receiver o that has a table (no lazy function object), on the words w of
// its site's slot with an add form (w[4] at least 256): true when the form proved the add and
// made it, else nothing changed. Inline, for the dispatch loop's store handler.
[[gnu::always_inline]] inline bool bc_add_in_table(const Realm* realm, const uint32_t* w, JsObj* o, uint64_t key,
                                                   uint64_t value) {
    const uint32_t w4 = w[4];
    // The landing slot first: a receiver that holds the key already (a store site that both adds
    // and overwrites) has it taken and fails here at once.
    val::PropTable* m = o->props;
    const uint64_t s = (w4 >> IC_ADD_SLOT_SHIFT) - 1, cap = uint64_t(1) << ((w4 >> 3) & 31);
    if (m->cap != cap || s >= cap || !val::prop_map_fits_at(m, s)) return false;
    if (!bc_add_receiver_ok(realm, o) || val::as_value(o->proto) != (uint64_t(w[0]) | (uint64_t(w[1]) << 32)))
        return false;
    const JsObj* c = o->proto;
    const uint32_t depth = w4 & 7;
#pragma GCC unroll 4
    for (uint32_t i = 0; i < IC_ADD_DEPTH; i++, c = c->proto) {
        if (i == depth) break;
        if (c == nullptr || uint32_t(c->ver) != w[IC_ADD_VER_WORD[i]]) return false;
    }
    if (depth > IC_ADD_DEPTH) return false;
    if (!bc_add_path_ok(m, (s - ((w4 >> 8) & IC_ADD_DIST_MAX)) & (cap - 1), s, key)) return false;
    val::obj_add_proved_unwatched(o, m, key, s, value);  // bc_add_receiver_ok has refused a watched one
    return true;
}
void bc_add_ic_fuellen(Realm* realm, bc::BcState& st, uint32_t insn, uint64_t obj, uint64_t key);
Result<uint64_t> bc_getp_ic(Realm* realm, bc::BcState& st, uint32_t insn, uint64_t obj, uint64_t key);
// The key count new of the body sizes its object's table for, beside the prototype's own hint
// (which obj_new_sized takes when larger): 0 once the prototype holds one. A body that several
// constructors share (the function a class library's maker returns) would otherwise size every
// class's objects for the largest of them.
inline uint64_t bc_inst_keys_hint(const bc::BcState& st, uint32_t body, const JsObj* proto) {
    return proto != nullptr && val::proto_keys_hint(proto) != 0 ? 0 : bc::bc_inst_keys_of(st, body);
}
// Records the own key count of obj, made by new of the body, as its body returned: for the body
// and for obj's prototype when that has a prototype of its own (Object.prototype, which literals
// and dictionaries share, keeps none).
inline void bc_note_inst(bc::BcState& st, uint32_t body, const JsObj* obj) {
    uint64_t n = val::obj_key_count_raw(obj);
    if (n > val::OBJ_PRESIZE_MAX) n = val::OBJ_PRESIZE_MAX;
    JsObj* p = obj->proto;
    if (p != nullptr && p->proto != nullptr && val::proto_keys_hint(p) < n) val::proto_set_keys_hint(p, n);
    if (n > bc::bc_inst_keys_of(st, body)) bc::bc_note_inst_keys(st, body, n);
}
// member: the read's Member node when known (0 none), whose base a nullish read's message names.
Result<uint64_t> bc_member_get(Realm* realm, uint64_t v, uint64_t key, uint32_t member = 0);
Result<uint64_t> bc_nullish_read(Realm* realm, uint64_t key, uint32_t member = 0);
// Gives a throw whose line is still to be found (a throw made under this tier) the line of the
// node the instruction at insn was compiled from; nothing when the compiler noted none there.
void bc_throw_place(Realm* realm, const bc::BcState& st, uint64_t insn);
inline void bc_throw_here(Realm* realm, const bc::BcState& st, uint64_t insn) {
    const InterpCtx& c = *realm->ctx;
    if ((c.throw_unplaced & THROW_UNPLACED) && c.state == ST_THROW) bc_throw_place(realm, st, insn);
}
Result<uint64_t> bc_index_get(Realm* realm, uint64_t v, uint64_t key_v, uint32_t member = 0);  // member: as bc_member_get's
Result<uint8_t> bc_index_set(Realm* realm, uint64_t obj, uint64_t key_v, uint64_t value, uint8_t throw_flag);
Result<uint64_t> bc_incdec(Realm* realm, uint64_t* reg, uint8_t inc, uint8_t prefix);
Result<uint64_t> bc_step(Realm* realm, uint64_t v, uint8_t inc);
Result<uint64_t> bc_tonum(Realm* realm, uint64_t v);
// The global probes shared by the executor's inline path and the handlers: 1 on a hit.
int bc_global_load(Realm* realm, bc::BcState& st, uint32_t slot, uint64_t* out);
int bc_global_store(Realm* realm, bc::BcState& st, uint32_t slot, uint64_t value);
// Name sites (w7 of the slot): bits 0-7 the form, bits 8-15 how many environments above the
// site's own the binding lies (interp_bc_ic.cpp). Forms with a depth go through the probes below;
// the JIT serves only depth 0 inline.
constexpr uint32_t NAME_DEPTH_LIMIT = 15;
inline uint32_t bc_name_form(uint32_t w7) { return w7 & 0xFF; }
inline uint32_t bc_name_depth(uint32_t w7) { return (w7 >> 8) & 0xFF; }

// Whether names in e are looked up in a binding object (a with object or the global object); a
// function environment's object word is the new.target of a construct call, not a binding object.
inline bool bc_env_bindet_objekt(const val::Env* e) {
    return e->object != nullptr && (e->kind == val::ENV_OBJECT || e->kind == val::ENV_GLOBAL);
}

// The environment `depth` levels above e when none of those passed holds key or has a binding
// object (a with object or the global object), else null: what a name lookup would find there.
inline val::Env* bc_env_skip(val::Env* e, uint32_t depth, uint64_t key) {
    for (uint32_t i = 0; i < depth; i++) {
        if (bc_env_bindet_objekt(e)) return nullptr;
        if (val::env_lookup(e, key) >= 0) return nullptr;
        e = e->parent;
        if (e == nullptr) return nullptr;
    }
    return e;
}

// The site's pass memo for the way that meets the key's bits first in e, `at` levels into a way of
// `depth`: the environment the way ends at while the memo holds (no declaration watched since, no
// collection), else null.
inline val::Env* bc_pass_memo_hit(const bc::BcState& st, const Realm* realm, uint32_t slot, const val::Env* e, uint32_t at,
                                  uint32_t depth) {
    const bc::BcPassMemo& pm = st.pass_memo[slot % bc::PASS_MEMO_SIZE];
    if (pm.from == reinterpret_cast<uint64_t>(e) && pm.slot == slot + 1 && pm.at == (at | depth << 16) &&
        pm.decls == realm->watched_decls && pm.epoch == gc::heap.collections)
        return reinterpret_cast<val::Env*>(pm.to);
    return nullptr;
}

// Slot s of e (inline or not) when it holds key with flags (AND mask) as wanted, else -1.
inline int64_t bc_env_slot_hit(const val::Env* e, uint32_t s, uint64_t key, uint64_t mask, uint64_t want) {
    if (!val::env_holds(e, s, key)) return -1;
    return (val::env_slot_flags(e, s) & mask) == want ? int64_t(s) : -1;
}

// A cached read or write of a name site whose binding the cache still proves: 1 done, 0 miss.
int bc_name_load(Realm* realm, bc::BcState& st, uint32_t slot, val::Env* env, uint64_t key, uint64_t* out);
int bc_name_store(Realm* realm, bc::BcState& st, uint32_t slot, val::Env* env, uint64_t key, uint64_t value);

// The Prop of key in o's table when it lies among the first slots of its probe run from its home
// slot, else null: the second chance of a site's cached table slot. Objects of one kind differ
// in table size (grown or presized) and, where two keys share a home slot, in which came first;
// a slot whose key word is the key is its entry wherever it lies, a table holding a key once.
Prop* bc_prop_near_home(const JsObj* o, uint64_t key);
// bc_prop_near_home for the own probe of site `slot`, whose slot word takes a hit's table slot:
// receivers met in runs of one layout then hit at the cached slot again.
Prop* bc_own_near(bc::BcState& st, uint32_t slot, const JsObj* o, uint64_t key);

// The Prop of key in the slot after or before table slot `slot` of o's table (which the caller
// found to hold another key), else null: two keys of one home slot sit there in the order they
// came, which differs between objects of one kind. In tables of 4 and 8 slots, which may fill
// every slot, any slot holding the key answers, and its slot is stored in *w6 (the site's slot
// word). Keys are above KEY_DELETED, so slot 0's header
// word never matches. Out of line: the loop's hit path keeps its registers.
Prop* bc_prop_beside_slot(const JsObj* o, uint64_t slot, uint64_t key, uint32_t* w6);

// Receivers whose own data properties a site may read and write in place: a RegExp's own keys
// (lastIndex) are plain map entries as well. Only the own probes take it; adds, prototype walks
// and the JIT's inline class guard stay with obj_ic_tauglich, so a RegExp goes from the JIT's
// slow path to the probes here.
inline bool bc_own_ic_tauglich(const JsObj* o) {
    return o && !(o->flags & val::OBJ_NO_IC) &&
           (o->cls == val::CLS_ORDINARY || o->cls == val::CLS_FUNCTION || o->cls == val::CLS_REGEXP);
}

// The own-slot probe of a property site: the Prop or null.
// Inline: every cached property access of the loop probes first.
inline Prop* bc_own_probe(bc::BcState& st, uint32_t slot, uint64_t obj, uint64_t key, uint8_t store) {
    const JsObj* o = val::as_obj(obj);
    if (!bc_own_ic_tauglich(o)) return nullptr;
    const uint32_t w6 = bc::ic_read(st, slot, 6);
    if (w6 == 0) return nullptr;
    Prop* p = val::obj_prop_at_slot(o, w6 - 1, key);
    if (p == nullptr) p = bc_own_near(st, slot, o, key);
    if (p == nullptr) return nullptr;
    if (store ? (p->attrs & (val::ATTR_WRITABLE | val::ATTR_ACCESSOR)) != val::ATTR_WRITABLE
              : val::prop_is_accessor(p))
        return nullptr;
    return p;
}

// ---- JIT coupling
//
// The JIT compiler installs its operations here; with none installed every tier-up point stays
// in the interpreter and the readiness check fails (leaving the JIT switch off).
struct JitOps {
    void* (*jit_neu)();
    void (*jit_frei)(void* state);
    uint8_t (*jit_konfig_ok)();
    // this_art: the low byte of the asking frame's mode when it gave this (1 or 3), else 0; the
    // code it makes stays right for every frame, and is quickest for frames alike.
    uint64_t (*jit_rumpf)(void* state, bc::BcState* st, uint32_t start, uint32_t end, gc::GcVec* consts, uint8_t this_art);
    // mal multiplies the JIT's loop threshold (1 for ordinary code). The code, 0 while there is
    // none, JIT_KANTE_ABGELEHNT once the loop is refused for good.
    // regs: the asking frame's registers (null none), read while the loop is translated.
    uint64_t (*jit_kante)(void* state, bc::BcState* st, uint32_t head, uint32_t edge, gc::GcVec* consts, uint32_t mal,
                          uint8_t this_art, const uint64_t* regs);
    // Zeroed page-aligned memory of the given size that lives as long as the state (0 refused).
    uint64_t (*jit_daten)(void* state, uint64_t bytes);
    // One of the state's counters, as jit_zahl numbers them (0 loops, 1 refusals, 2 loop entries,
    // 4 bodies, any other but 5 the bytes of code).
    uint64_t (*jit_zahl)(const void* state, uint32_t k);
    void (*jit_schwellen)(uint32_t n);
};
void jit_ops_setzen(const JitOps* ops);
constexpr uint64_t JIT_KANTE_ABGELEHNT = 1;

constexpr uint32_t JIT_TABLE_WORDS = 81;
constexpr uint32_t JIT_STELLE_WEGE = 8;  // callees a JIT call site remembers (64 bytes each)
// Words of one such entry: node, code, call flags, mode word, then the memo of the last callee
// object met with the entry's node and the collection count + 1 it was met under (0 none): while
// no collection has run since, that object is alive and no other has its address, so a site
// whose callee word equals the memo takes the entry without reading the callee. The stamp is
// given only while the BcState's caches are current (ic_epoch the count), which it then proves.
constexpr uint32_t JIT_STELLE_WORTE = 8;
constexpr uint32_t JIT_STELLE_MEMO = 4;
constexpr uint32_t JIT_STELLE_STEMPEL = 5;
// The memo word of an entry without a memo: no value word (bit 0 set, a small integer beyond
// their range). The JIT puts it into every entry's memo at each collection where its state could
// register for them (JitState::memo_wache), so that there a memo proves its stamp current.
constexpr uint64_t JIT_MEMO_LEER = (uint64_t(1) << 63) | 1;
// At a new site, the body of the entry's node and the slot where its prototype was last found
// (jh_neu_objekt); at a forwarding site, the built-in apply the entry was met with, under the
// memo's stamp; 0 until then.
constexpr uint32_t JIT_STELLE_NEU = 6;
// Word 7 of the site's first three entries, which stays in place when the entries move: the last
// built-in callee the site's built-in routine answered, the collection count + 1 it was met under
// (0 none), and the routine's entry for that built-in, which the site calls while its callee word
// is that object and no collection has run since.
constexpr uint32_t JIT_STELLE_NATIV = 7;
// Word 7 of entry 3 of a call or callt site's slot: 0, or the site's overflow, JIT_UEBER_GRUPPEN
// slots of its own where a callee its entries miss is looked up by its node's group. A site takes
// one after JIT_UEBER_AB refills that put out an entry (counted in word 7 of entry 4, which every
// slot's such refill counts), from then on filled there: a call through a table of many
// functions then refills about once per callee, not on most calls.
constexpr uint32_t JIT_STELLE_UEBER = 3 * JIT_STELLE_WORTE + JIT_STELLE_NATIV;
constexpr uint32_t JIT_STELLE_FEHLZAHL = 4 * JIT_STELLE_WORTE + JIT_STELLE_NATIV;
// Word 7 of entry 5 of a call or callt site's slot: the misses of the callee body the site runs
// itself (jit::einbett_plan), which it stops trying at JIT_EINBETT_FEHL_MAX.
constexpr uint32_t JIT_STELLE_EINBETT_FEHL = 5 * JIT_STELLE_WORTE + JIT_STELLE_NATIV;
constexpr uint32_t JIT_EINBETT_FEHL_MAX = 1024;
constexpr uint32_t JIT_UEBER_GRUPPEN = 32;
constexpr uint64_t JIT_UEBER_AB = 32;
constexpr uint32_t JIT_UEBER_MISCH = 0x9E3779B1u;
inline uint32_t jit_ueber_gruppe(uint64_t node) { return (uint32_t(node) * JIT_UEBER_MISCH) >> 27; }
static_assert(JIT_UEBER_GRUPPEN == 32, "the group is the product's top five bits");
// Registers of the callee frame that generated code builds on the machine stack: a body with
// more is called through the executor. Large enough for the locals of a sizeable method.
constexpr uint32_t JIT_RUF_REGS = 64;
// That frame's register file follows its header at this offset.
constexpr uint64_t JIT_RUF_KOPF = (sizeof(BcFrame) + 15) & ~uint64_t(15);
// Such a frame leaves the words that only the executor reads (the register file reference, the
// constant pool and the undefined value, which generated code reads from the realm, the true and
// false values, the position, the iteration and try depths, the result, and the BcState, the
// context and the global environment, which every frame of a run takes from the context and the
// realm) unwritten, with the mode bit BCM_ROH as the mark: a helper that generated code hands a
// frame makes them before anything else, so the executor only ever sees whole frames. Generated
// code reads only the mode word's low byte.
inline void jit_rahmen_fertig(const Realm* realm, BcFrame* f) {
    if (!(f->mode & BCM_ROH)) [[likely]]
        return;
    f->mode &= ~BCM_ROH;
    f->registers = reinterpret_cast<uint64_t*>(reinterpret_cast<uint8_t*>(f) + JIT_RUF_KOPF);
    f->true_value = val::realm_bool(realm, 1);
    f->false_value = val::realm_bool(realm, 0);
    f->pc = 0;
    f->iter_depth = 0;
    f->try_depth = 0;
    f->global_env = realm->global_env;
    f->ctx = realm->ctx;
    f->bc = static_cast<bc::BcState*>(realm->ctx->bc);
    f->constants = realm->consts;
    f->undefined_value = val::as_value(realm->undef);
    f->result = f->undefined_value;
    // Only a forwarding body's call gives it argument words (strict word byte 1 holds the call
    // site entry's mode bits, JIT_STELLE_FWD among them); any other call leaves the word as the
    // stack held it.
    if (!(f->strict_rest[0] & 0x02)) f->in_args = nullptr;
}
// The iteration and try levels past a frame's depths: dead words, which in a frame that generated
// code built hold whatever the machine stack held there before (such a frame leaves them
// unwritten). The collector scans the stack word by word, so a stale reference there keeps a
// dropped record alive, and with it whatever that record still points at, for as long as the
// frame lives (an outer loop's frame: the whole run). Cleared at a budget tick, off every fast
// path: the frames that run long take ticks.
inline void jit_rahmen_reste_leeren(BcFrame* f) {
    for (uint64_t i = f->iter_depth; i < BC_ITER_LEVELS; i++) f->iters[i] = BcIterLevel{};
    for (uint64_t i = f->try_depth; i < BC_TRY_LEVELS; i++) f->try_env[i] = nullptr;
    // So are a built frame's registers past its body's count (a loop frame of the executor,
    // whose registers lie elsewhere, leaves regs_frei unwritten).
    if (f->registers == reinterpret_cast<uint64_t*>(reinterpret_cast<uint8_t*>(f) + JIT_RUF_KOPF) && f->regs_frei != 0)
        for (uint64_t i = f->regs_frei - 1u; i < JIT_RUF_REGS; i++) f->registers[i] = 0;
}
// A compiled body's second entry, this many bytes past its code address: for calls from generated
// code, which keeps the realm, the true and the false value in the registers the body expects.
constexpr uint64_t JIT_SCHNELL_EINTRITT = 32;
// Mode word bit of a call-site entry: the code is a forwarding body's (fwdapply), which takes no
// parameters and reads the call's argument words through the frame.
constexpr uint64_t JIT_STELLE_FWD = 0x200;
static_assert(JIT_STELLE_FWD >> 8 == 0x02, "jit_rahmen_fertig reads the forwarding bit in the strict word's byte 1");
// Mode word bit of a call-site entry: the code is a body that runs in an environment of its own,
// which the call makes through jh_ruf_env; its arguments go there, not into registers.
constexpr uint64_t JIT_STELLE_ENV = 0x400;
// With JIT_STELLE_ENV: a derived class's constructor, which answers its environment's this.
constexpr uint64_t JIT_STELLE_ABGELEITET = 0x800;
// Mode word bit of a call-site entry: the fast entry of a base class's constructor, whose fresh
// object the call gives its instance fields through jh_ruf_env (argument count word bit 33)
// before the body runs.
constexpr uint64_t JIT_STELLE_FELDER = 0x1000;
extern uint64_t g_jit_tafel[JIT_TABLE_WORDS];  // JitHelperTable
constexpr uint64_t JIT_WEITER_MAX = uint64_t(1) << 62;
constexpr uint64_t JIT_RET = (uint64_t(1) << 62) + 1;
constexpr uint64_t JIT_FERTIG = (uint64_t(1) << 62) + 2;
constexpr uint64_t JIT_HALT = (uint64_t(1) << 63) + 1;
constexpr uint64_t JIT_FEHLER = (uint64_t(1) << 63) + 2;

uint32_t jit_an();  // the JIT switch word
uint32_t jit_bereitschaft();
// Why the readiness check left the JIT off (0 while it has not failed).
constexpr uint32_t JIT_GRUND_LENGTH = 1;  // the key of "length" is out of range
constexpr uint32_t JIT_GRUND_LAGE = 2;    // the layout self-test failed
constexpr uint32_t JIT_GRUND_KONFIG = 3;  // no JIT installed, or a required helper is missing
constexpr uint32_t JIT_GRUND_MARKE = 4;   // the position field is not where the table says
uint32_t jit_bereit_grund();
int jit_bereit(Realm* realm, BcFrame& f);
Result<uint8_t> jit_lage_pruefen(Realm* realm);
Result<uint8_t> bc_jit_rumpf(Realm* realm, BcFrame& f, uint32_t start, uint32_t end);
BcRes bc_jit_kante(Realm* realm, BcFrame& f, uint32_t head, uint32_t edge);
// neu: the site constructs (new), and only a constructor whose this is the object made for it
// qualifies.
// argc: the arguments the site hands its callee (JIT_ARGC_UNBEKANNT: not given).
constexpr uint32_t JIT_ARGC_UNBEKANNT = 0xFFFFFFFF;
// The run's own arguments, passed on by fwdapply.
constexpr uint32_t JIT_ARGC_EIGEN = 0xFFFFFFFE;
void jit_stelle_fuellen(Realm* realm, BcFrame& f, uint64_t callee, uint64_t* rec, bool neu = false,
                        uint32_t argc = JIT_ARGC_UNBEKANNT);
void jit_an_setzen(uint32_t v);
// Both of the installed JIT's thresholds, loops' and bodies'.
void jit_schwelle_setzen(uint32_t n);
// A JIT counter of the BcState (0 while it has no JIT): 0 loops translated, 1 refusals, 2 loop
// entries, 4 bodies translated, 5 call-site slots filled (over the process), any other the bytes of code.
uint64_t jit_zahl(bc::BcState& st, uint32_t k);
// Counters of the helpers generated code calls, kept only while switched on (the statistics of
// js_run --jsmess=1): cold instructions by opcode, then the calls that left machine code by how
// they ended.
constexpr uint32_t JIT_ZAEHLER_RUF_NATIV = 0;     // a built-in answered from the registers
constexpr uint32_t JIT_ZAEHLER_RUF_NATIV_ARGS = 1;  // a built-in called with an argument vector
constexpr uint32_t JIT_ZAEHLER_RUF_ALLGEMEIN = 2;  // the executor's call
constexpr uint32_t JIT_ZAEHLER_NEU = 3;           // a construction
constexpr uint32_t JIT_ZAEHLER_ELEMENT = 4;       // an indexed store's second chance that answered
constexpr uint32_t JIT_ZAEHLER_EIGENSCHAFT = 5;   // a property read's second chance that answered
constexpr uint32_t JIT_ZAEHLER_RUF_ENV = 6;       // an inline call's environment made for its body
constexpr uint32_t JIT_ZAEHLER_RUF_WIEDER = 7;    // a miss sent back to its site's fast path
constexpr uint32_t JIT_ZAEHLER_NAME = 8;          // a name read the code left to the name helper
constexpr uint32_t JIT_ZAEHLER_WAHR = 9;          // a ToBoolean the code left to the executor's
constexpr uint32_t JIT_ZAEHLER_ANZAHL = 10;
void jit_zaehlen_setzen(uint32_t an);
// Whether key names one of the built-ins the generated code answers itself (charCodeAt, floor,
// push, pow, ...) or exec or replace: a method call reading its callee under such a name tries the
// site's built-in memo first. Known once the JIT is ready; false before.
bool jit_nativ_name(uint64_t key);
// The place + 1 of the key among those names (charCodeAt is 1); the names the generated code
// answers itself are 1 to JIT_NATIV_SELBST, exec and replace the two behind them.
constexpr uint32_t JIT_NATIV_SELBST = 14;
uint32_t jit_nativ_name_nr(uint64_t key);
// The key of the name "Array" (0 while not made): a new of a callee read under it tries the array
// made in line.
uint64_t jit_array_schluessel();
uint64_t jit_kalt_zahl(uint32_t op);
uint64_t jit_zaehler(uint32_t i);
void jit_frei_fuer(bc::BcState& st);
inline uint32_t jit_plattform() { return 1; }
uint8_t jit_sonde();  // the barrier-probe byte

// Helpers of generated code (JitHelperTable entries 0, 1, 2, 17, 31, 32, 33, 41, 43, 44).
uint64_t jh_kalt(Realm* realm, BcFrame* f, uint32_t word, uint32_t imm, uint64_t next);
uint64_t jh_wahr(Realm* realm, uint64_t v);
uint64_t jh_kante(Realm* realm, BcFrame* f);
uint64_t jh_prop_setzen(uint64_t* slot, uint64_t v);
// rec with bit 0 set: the site takes the answer JIT_RUF_WIEDER (the slot now names the callee,
// nothing called) by making the call again through its fast path.
constexpr uint64_t JIT_RUF_WIEDER = 3;
uint64_t jh_ruf(Realm* realm, BcFrame* f, uint32_t word, uint32_t imm, uint64_t next, uint64_t* rec);
uint64_t jh_ruf_budget(Realm* realm, BcFrame* f);
uint64_t jh_rumpf_weiter(Realm* realm, BcFrame* f, uint64_t index);
// A unit's status exit: a throw (status 1) that a try level of the frame catches answers the
// handler's position, the level taken; anything else the exit's word W_STATUS | status.
uint64_t jh_fang(Realm* realm, BcFrame* f, uint64_t status);
uint64_t jh_env_setzen(val::Env* env, uint64_t slot, uint64_t v);
uint64_t jh_proto(JsObj* obj, uint64_t code, uint64_t key);
uint64_t jh_zahl_box(Realm* realm, uint64_t bits);
uint64_t jh_zellen(gc::AllocFast* a, gc::AllocFast* b);
uint64_t jh_regexp(Realm* realm, BcFrame* f, uint64_t imm);
// A literal's array whose storage does not fit the vector's own record: c leading elements from
// register b on (bc = b | c << 8), room for cap; 0 (nothing made) on a failure.
uint64_t jh_newarr(Realm* realm, BcFrame* f, uint64_t bc, uint64_t cap);
// Array.prototype.push of one value (op 0) and pop (op 1) on a plain dense array, and
// String.prototype.indexOf with n argument words (op 2 + n) as text_suche_blatt takes it: the
// built-in's answer, or 0 (nothing done) for any other case, which the executor's call then takes.
uint64_t jh_feld(Realm* realm, uint64_t this_v, const uint64_t* args, uint64_t op);
// A built-in's call from generated code, which took the depth and stack checks: the value (RAX)
// and the code (RDX) JIT_NATIV_FERTIG, or JIT_NATIV_NEIN, which sends the site to its slow path
// (jh_ruf): the call is then either not made (Function.prototype.call, whose executor's call
// fills the site's slot) or made and ended with a status (a throw, a stop or a failure, the
// frame's result undefined), which jh_ruf answers without calling again.
struct JitNativ {
    uint64_t wert;
    uint64_t code;
};
constexpr uint64_t JIT_NATIV_NEIN = 0;
constexpr uint64_t JIT_NATIV_FERTIG = 1;
JitNativ jh_nativ(Realm* realm, BcFrame* f, uint64_t callee, uint64_t this_v, const uint64_t* args, uint64_t argc);
// jh_nativ for RegExp.prototype.exec or String.prototype.replace (id), given at least one
// argument: the routine's case for them, which knows the id, calls their routines straight.
JitNativ jh_re_ruf(Realm* realm, BcFrame* f, uint64_t this_v, const uint64_t* args, uint64_t argc, uint64_t id);
// jh_nativ's answer for a built-in that generated code called itself and that stopped or threw
// (status 0: the state says which) or failed (its status).
JitNativ jh_nativ_fehl(BcFrame* f, uint64_t status);
// Records the status a built-in's call through jh_nativ ended with (1 stopped or threw, 2 failure)
// for the call's slow path.
void jit_nativ_status(uint64_t status);
// new, shaped as jh_ruf: rec (or null) is the call-site slot refilled after a construction that
// went on normally.
uint64_t jh_neu(Realm* realm, BcFrame* f, uint32_t word, uint32_t imm, uint64_t next, uint64_t* rec);
// The object that new of callee makes before its body runs, for the direct construction of
// generated code: callee a plain constructor with a fast or forwarding entry whose prototype
// property is a data property; 0 for any other case and when the object cannot be had (the
// executor's new then runs and reports it).
uint64_t jh_neu_objekt(Realm* realm, BcFrame* f, uint64_t callee, uint64_t* e, JsObj* proto_gefunden);
// A new site's record of a constructor whose body only forwards its arguments to a method of
// its this (this.m.apply(this, arguments), nothing returned): the site then calls the method
// itself, through the call slot just below the record, while the words the record proved stand.
// Words: the constructor's node, the epoch and the collection count of the proof, the address
// of the method's value word in the new object's prototype (0: no such proof), the memo word
// (cleared at collections, unused), the prototype, the method, the address of the value word of
// apply in the method's prototype, the built-in apply, the proofs refused, the site's entry kept
// across the helper's call, the proofs made.
constexpr uint32_t JIT_WN_KNOTEN = 0, JIT_WN_EPOCHE = 1, JIT_WN_GC = 2, JIT_WN_WERT = 3, JIT_WN_PROTO = 5,
                   JIT_WN_ZIEL = 6, JIT_WN_APPLY_WERT = 7, JIT_WN_APPLY = 8, JIT_WN_FEHL = 9, JIT_WN_EINTRAG = 10,
                   JIT_WN_BEWEISE = 11;
// Refused proofs after which a site stops asking, and proofs.
constexpr uint64_t JIT_WN_FEHL_MAX = 16;
constexpr uint64_t JIT_WN_BEWEISE_MAX = uint64_t(1) << 16;
// Proves the record for the constructor callee met by the site (its entry in rec's
// JIT_WN_EINTRAG), the fresh object obj and a call of argc arguments, filling the call slot for
// the method; the record always ends stamped with the constructor's node and the present epoch.
void jh_weiter_neu(Realm* realm, BcFrame* f, uint64_t* rec, uint64_t callee, uint64_t obj, uint64_t argc);
// Proves that ta's "length" is the built-in getter's and records the proof in e (1), or 0: the
// stamp (the epoch plus the collection count) in e[0], ta's prototype in e[JIT_TA_ABSTAND].
constexpr uint64_t JIT_TA_ABSTAND = 16;
uint64_t jh_ta_laenge(const JsObj* ta, uint64_t* e);
// jh_ta_laenge with the key of "length" given: 1 when ta's chain is the one proved, its proof
// record (bc::TA_PROOF_WORDS words) then written to e.
uint64_t bc_ta_length_prove(const JsObj* ta, uint64_t key, uint64_t* e);
// The value of the name key at the instruction at `insn` from the frame's environment, through
// its cache slot as the executor serves it or else through declarative environments only (the
// slot filled afterwards where the executor's cache can take the binding): 1 with *out set, or
// 0 when the name needs the full lookup (a binding object on the way, an uninitialised or mapped
// binding, more than NAME_DEPTH_LIMIT + 1 environments).
uint64_t jh_name_lesen(Realm* realm, BcFrame* f, uint64_t insn, uint64_t key, uint64_t* out);
uint64_t jh_text_gleich(uint64_t a, uint64_t b, Realm* realm);
// The order of two strings by code units: 0 less, 1 equal, 2 greater.
uint64_t jh_text_vergleich(uint64_t a, uint64_t b);
// value instanceof target where neither the target nor Function.prototype replaced
// Symbol.hasInstance and the chain is ordinary (nothing runs): the boolean; 0 otherwise, when
// nothing has happened.
uint64_t jh_instanz(Realm* realm, uint64_t value, uint64_t target);
uint64_t jh_in(Realm* realm, uint64_t key, uint64_t obj);
uint64_t jh_rest(Realm* realm, uint64_t x, uint64_t y);
uint64_t jh_itnext(Realm* realm, BcFrame* f, uint64_t ab);
// An addition of a string and a string or number, which runs no script: 1 with the joined text
// in *out; 0 for other operands or a failure, which the executor's addition then meets itself.
uint64_t jh_verketten(Realm* realm, uint64_t a, uint64_t b, uint64_t* out);
// v.key where plain map lookups answer it, as get_prop_v would: a data property on a number,
// string or boolean through its prototype, on an object (arrays and functions not yet
// materialised too) through itself and its prototypes, or undefined for an object whose chain
// ends without the key; the cache slot of the instruction at `insn` is refilled as after the
// executor's read. 1 with *out set, or 0 for the full read.
uint64_t jh_eigenschaft(Realm* realm, BcFrame* f, uint64_t insn, uint64_t v, uint64_t key, uint64_t* out);
// o[k] of a string k, for the key memo of an element read site (SCHLUESSEL_WORTE words): the key
// of k's text when it was interned (nothing is made), remembered with the interned record of that
// text in the memo's entry schluessel_fach picks, then read as jh_eigenschaft reads it into
// memo's value word. The site's routine answers k itself or a string of an entry's text of up to
// SCHLUESSEL_TEXT_MAX units from the memo. 1 done, or 0 for the full read.
constexpr uint32_t SCHLUESSEL_WERT = 1;       // the value read
constexpr uint32_t SCHLUESSEL_FACH0 = 2;      // the entries (record, key) from here
constexpr uint32_t SCHLUESSEL_FAECHER = 16;
constexpr uint32_t SCHLUESSEL_WORTE = SCHLUESSEL_FACH0 + 2 * SCHLUESSEL_FAECHER;  // word 0 the site's position
constexpr uint32_t SCHLUESSEL_TEXT_MAX = 64;
// The entry of a key text (len units, u0 the first, ul the last; 0 for the empty one), as the
// site's routine works it out in 32-bit words.
inline uint32_t schluessel_fach(uint64_t len, uint32_t u0, uint32_t ul) {
    if (len == 0) return 0;
    uint32_t h = u0 * 31 + ul * 7 + uint32_t(len);
    h ^= h >> 4;
    return h & (SCHLUESSEL_FAECHER - 1);
}
uint64_t jh_schluessel(Realm* realm, BcFrame* f, uint64_t insn, uint64_t v, uint64_t k, uint64_t* memo);
// Where generated code finds the prototype memo jh_eigenschaft keeps for the read at `insn` of
// bc, and the layout it reads, so that a read the memo answers needs no call: the entry's
// address, the displacements of its words, those of realm->ctx and of the context's storage
// hook, and the hook under which the memo holds (plain storage).
struct JitMerkPlan {
    uint64_t eintrag;
    int32_t o_bc, o_insn, o_key, o_stempel, o_erste, o_erste_ver, o_halter, o_halter_ver, o_p, o_fehlt;
    int32_t o_realm_ctx, o_ctx_hook;
    uint64_t hook_plain;
};
JitMerkPlan jit_merk_plan(const bc::BcState* bc, uint64_t insn);
// Receiver classes whose own named keys all live in the property map and which the memo takes
// as it takes an array, while their map holds none: the first object searched is the prototype
// (a Map's get, a Set's has, a Date's getTime). One bit per class.
constexpr uint64_t MERK_LEER_KLASSEN =
    uint64_t(1) << val::CLS_ARRAY | uint64_t(1) << val::CLS_MAP | uint64_t(1) << val::CLS_SET |
    uint64_t(1) << val::CLS_WEAK_MAP | uint64_t(1) << val::CLS_WEAK_SET | uint64_t(1) << val::CLS_DATE |
    uint64_t(1) << val::CLS_ARRAY_BUFFER | uint64_t(1) << val::CLS_DATA_VIEW;
static_assert(val::CLS_DATA_VIEW < 32, "the memo's classes fit a 32-bit mask");
// fn_vorlage with the syntax tree of the realm whose code is being translated (false outside a
// translation).
bool jit_fn_vorlage(uint32_t node, bool infer, uint32_t b, FnVorlage* out);
// Whether key is a name that a string's method read may take from String.prototype, as the
// bytecode tier's string method read checks it (no symbol, not empty, no leading digit), in the
// realm whose code is being translated (false outside a translation).
bool jit_methoden_name(uint64_t key);
uint64_t jh_anfuegen(Realm* realm, BcFrame* f, uint64_t insn, uint64_t obj, uint64_t key, uint64_t value);
// The store of value into the name key, as jh_name_lesen reads: 1 done, or 0 when the store
// needs the full assignment (a binding object on the way, a constant, uninitialised or mapped
// binding, no binding at all).
uint64_t jh_name_schreiben(Realm* realm, BcFrame* f, uint64_t insn, uint64_t key, uint64_t value);
// o[index] = value for an array and a small-integer index where the element write needs no
// keyed path: an element it holds, or a hole or an append that no object on the prototype chain
// can answer (as in jh_element's comment). 1 done, or 0 for the full write. An append also
// refreshes the append proof at beweis (five words, as generated code reads them) when it is
// stale and the chain allows one (six words, the last a refusal's mark).
uint64_t jh_element(Realm* realm, uint64_t o, uint64_t index, uint64_t value, uint64_t* beweis);
// fwdapply (f.apply(this, arguments) in a forwarding body), shaped as jh_kalt: a script function
// called with the run's own argument words directly, as Function.prototype.apply would call it,
// anything else through the executor's handler; rec (or null) is the call-site slot refilled
// for the target afterwards, as jh_ruf refills it.
uint64_t jh_fwdapply(Realm* realm, BcFrame* f, uint32_t word, uint32_t imm, uint64_t next, uint64_t* rec);
uint64_t jit_adr_kalt();
uint64_t jit_adr_wahr();
uint64_t jit_adr_kante();
uint64_t jit_adr_prop();
uint64_t jit_adr_ruf();
uint64_t jit_adr_budget();
uint64_t jit_adr_weiter();
uint64_t jit_adr_fang();
uint64_t jit_adr_env();
uint64_t jit_adr_proto();
uint64_t jit_adr_zahl_box();
uint64_t jit_adr_feld();
uint64_t jit_adr_nativ();
uint64_t jit_adr_re_ruf();
uint64_t jit_adr_re_exec();
uint64_t jit_adr_nativ_fehl();
uint64_t jit_adr_re_ersetzen();
uint64_t jit_adr_neu();
uint64_t jit_adr_neu_objekt();
uint64_t jit_adr_ta_laenge();
uint64_t jit_adr_name_lesen();
uint64_t jit_adr_text_gleich();
uint64_t jit_adr_text_vergleich();
uint64_t jit_adr_instanz();
uint64_t jit_adr_in();
uint64_t jit_adr_rest();
uint64_t jit_adr_itnext();
uint64_t jit_adr_verketten();
uint64_t jit_adr_eigenschaft();
uint64_t jit_adr_name_schreiben();
uint64_t jit_adr_element();
uint64_t jit_adr_element_lesen();
uint64_t jit_adr_zellen();
uint64_t jit_adr_regexp();
uint64_t jit_adr_newarr();
uint64_t jit_adr_weiter_neu();
uint64_t jit_adr_schluessel();
uint64_t jit_adr_fwdapply();
uint64_t jit_adr_anfuegen();
uint64_t jit_adr_ruf_env();
uint64_t jit_adr_ruf_stopp();
uint64_t jit_springen(uint64_t code, uint64_t a, uint64_t b, uint64_t c);
inline uint64_t roh64(const void* addr) { return *static_cast<const uint64_t*>(addr); }

}  // namespace interp

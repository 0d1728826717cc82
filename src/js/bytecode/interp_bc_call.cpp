// The handlers of calls and construction, function objects, environments, object and array
// literals, for-in and for-of iteration and destructuring binds.
#include "js/front/ast.h"
#include "js/interp/builtin_ids.h"
#include "js/gen/gen.h"
#include "js/bytecode/interp_bc.h"
#include "js/interp/interp_eval_fast.h"
#include "js/regexp/regexp.h"
#include "js/value/val.h"

namespace interp {

using bc::BcState;

namespace {

Result<Args*> args_of(Realm* realm, const uint64_t* regs, uint32_t n) {
    Result<Args*> v = args_new(realm);
    if (!v.ok()) return v;
    // Storage for every argument at once rather than grown from the vector's inline word.
    if (n > 1 && gc::vec_reserve(v.value, n) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    for (uint32_t i = 0; i < n; i++)
        if (gc::vec_push(v.value, regs[i]) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    return v;
}

// Natives that only read their argument vector (never keep it, grow it or hand it on): Array's
// methods from push to findIndex (a callback gets a vector of its own), the global parseInt,
// parseFloat, isNaN and isFinite, the String and Math families, RegExp's exec and test, its
// symbol methods and the String methods that hand over to them, a generator's next, return and
// throw and a promise's then (each takes its argument words before anything runs), and Map's
// and Set's own methods (forEach takes its callback and this value first).
using builtin::NATIVE_ARRAY_METHOD_FIRST;
using builtin::NATIVE_ARRAY_METHOD_LAST;
using builtin::NATIVE_ARRAY_POP;
using builtin::NATIVE_ARRAY_PUSH;
using builtin::NATIVE_COLLECTION_LAST;
using builtin::NATIVE_IS_FINITE;
using builtin::NATIVE_MAP;
using builtin::NATIVE_MATH_FIRST;
using builtin::NATIVE_MATH_LAST;
using builtin::NATIVE_PARSE_INT;
using builtin::NATIVE_RE_EXEC;
using builtin::NATIVE_RE_STRING_FIRST;
using builtin::NATIVE_RE_STRING_LAST;
using builtin::NATIVE_RE_SYMBOL_FIRST;
using builtin::NATIVE_RE_SYMBOL_LAST;
using builtin::NATIVE_RE_TEST;
using builtin::NATIVE_STRING_END;
using builtin::NATIVE_STRING_FIRST;
constexpr bool native_reads_args_only(uint64_t id) {
    return (id >= NATIVE_ARRAY_METHOD_FIRST && id <= NATIVE_ARRAY_METHOD_LAST) ||
           (id >= NATIVE_PARSE_INT && id <= NATIVE_IS_FINITE) || (id >= NATIVE_STRING_FIRST && id < NATIVE_STRING_END) ||
           (id >= NATIVE_MATH_FIRST && id <= NATIVE_MATH_LAST) || id == NATIVE_RE_EXEC || id == NATIVE_RE_TEST ||
           (id >= NATIVE_RE_SYMBOL_FIRST && id <= NATIVE_RE_SYMBOL_LAST) ||
           (id >= NATIVE_RE_STRING_FIRST && id <= NATIVE_RE_STRING_LAST) ||
           (id >= gen::NID_GEN_NEXT && id <= gen::NID_GEN_THROW) || id == gen::NID_THEN ||
           (id >= NATIVE_MAP && id <= NATIVE_COLLECTION_LAST);
}

constexpr uint64_t MATH_MAX = 8;
constexpr uint64_t MATH_POW = 6;  // Math.pow's index past NATIVE_MATH_FIRST

constexpr uint8_t art_rechnen(uint64_t id) {
    uint8_t art = native_reads_args_only(id) ? ART_VIEW : 0;
    if (id == gen::NID_GEN_NEXT || id == gen::NID_THEN) art |= ART_GEN;
    if (id == builtin::NATIVE_CHAR_CODE_AT) art |= ART_CODE;
    else if (id == builtin::NATIVE_CHAR_AT) art |= ART_CHAR;
    else if (id == builtin::NATIVE_FROM_CHAR_CODE) art |= ART_FCC;
    // indexOf rides the Math case, whose leaf hands it on: a case of its own would cost every leaf call.
    else if (id == builtin::NATIVE_STRING_INDEX_OF) art |= ART_MATH;
    else if (id == NATIVE_ARRAY_PUSH || id == NATIVE_ARRAY_POP) art |= ART_FELD;
    else if (id >= NATIVE_MATH_FIRST && id <= NATIVE_MATH_FIRST + MATH_MAX) art |= ART_MATH;
    return art;
}

constexpr NativeArtTafel art_tafel_machen() {
    NativeArtTafel t{};
    for (uint64_t i = 0; i < ART_IDS; i++) t.art[i] = art_rechnen(i);
    return t;
}

static_assert(gen::NID_GEN_NEXT >= ART_IDS && NATIVE_RE_STRING_LAST < ART_IDS,
              "the table holds the core, further and RegExp ids; the host's are reckoned");

}  // namespace

constinit const NativeArtTafel native_art_tafel = art_tafel_machen();

uint8_t native_art_ferne(uint64_t id) { return art_rechnen(id); }

namespace {

// A generator's next and a promise's then go straight to their handlers, past the host's chain
// of natives: 0 when id is another (nothing has happened then), else 1 with the answer in *out.
inline int gen_direct(Realm* realm, uint64_t id, uint64_t this_v, const uint64_t* args, uint32_t n, uint64_t undef,
                      Result<uint64_t>* out) {
    if (id == gen::NID_GEN_NEXT) {
        *out = gen::gen_resume(realm, this_v, n >= 1 ? args[0] : undef, gen::RESUME_NEXT);
        return 1;
    }
    if (id == gen::NID_THEN) {
        *out = gen::promise_then(realm, this_v, n >= 1 ? args[0] : undef, n >= 2 ? args[1] : undef);
        return 1;
    }
    return 0;
}

// The built-in `id` called with this_v and the n argument words at args (which outlive the call),
// its level taken and the running built-in recorded by the caller: the handler's answer.
[[gnu::always_inline]] inline Result<uint64_t> native_body(Realm* realm, const InterpCtx& c, uint64_t undef,
                                                           uint64_t id, uint64_t this_v, const uint64_t* args,
                                                           uint32_t n) {
    Result<uint64_t> r{STATUS_OK, undef};
    const NativeHook* h = c.native_hook;
    const uint8_t art = native_art(id);
    if ((art & ART_GEN) && gen_direct(realm, id, this_v, args, n, undef, &r)) [[unlikely]]
        return r;
    if (n == 0) return h->code(realm, id, this_v, nullptr, 0, h);
    if (art & ART_VIEW) {
        // A view on the argument words, which outlive the call, in place of a fresh vector.
        gc::GcVec view{const_cast<uint64_t*>(args), n, n, 0, gc::VEC_REFS, 0};
        return h->code(realm, id, this_v, &view, 0, h);
    }
    Result<Args*> list = args_of(realm, args, n);
    if (!list.ok()) return {list.status, 0};
    return h->code(realm, id, this_v, list.value, 0, h);
}

// exec and String.prototype.replace, given at least one argument, straight to the module's routines:
// the regexp pages make these calls more than all others, and the hook's dispatch would only pass
// them on.
[[gnu::always_inline]] inline bool regexp_direkt(uint64_t id) {
    return id == NATIVE_RE_EXEC || id == builtin::NATIVE_RE_STRING_REPLACE;
}
[[gnu::always_inline]] inline Result<uint64_t> regexp_rufen(Realm* realm, uint64_t id, uint64_t this_v,
                                                            const uint64_t* args, uint32_t n) {
    if (id == NATIVE_RE_EXEC) return regexp::regexp_exec(realm, this_v, args[0]);
    gc::GcVec view{const_cast<uint64_t*>(args), n, n, 0, gc::VEC_REFS, 0};
    return regexp::replace_native(realm, this_v, &view);
}

BcRes do_call(Realm* realm, BcFrame& f, uint32_t a, uint32_t callee_reg, uint64_t this_v, uint32_t first,
              uint32_t n, bool try_fast = true) {
    uint64_t* R = f.registers;
    const uint64_t callee = R[callee_reg];
    if (try_fast) {
        uint64_t slot = f.undefined_value;
        Result<uint8_t> fast = bc_call_fast(realm, *f.bc, callee, this_v, &R[first], n, &slot);
        if (!fast.ok()) return {fast.status, 0};
        if (fast.value) return store(f, {STATUS_OK, slot}, a);
    }
    const JsObj* o = val::as_obj(callee);
    const bool native = o != nullptr && o->cls == val::CLS_NATIVE;
    if (native && (val::full(o)->native_id == gen::NID_GEN_NEXT || val::full(o)->native_id == gen::NID_THEN)) {
        InterpCtx& c = *f.ctx;
        if (c.depth + 1 <= c.depth_limit && !stapel_knapp(c)) {
            // The call level and the current native as the general call keeps them; at the limit
            // the general call raises the RangeError.
            c.depth++;
            c.current_native = callee;
            Result<uint64_t> r{STATUS_OK, f.undefined_value};
            (void)gen_direct(realm, val::full(o)->native_id, this_v, &R[first], n, f.undefined_value, &r);
            c.depth--;
            if (!r.ok() || c.state == ST_THROW) r.value = f.undefined_value;
            return store(f, r, a);
        }
    }
    // A script function past the fast entry (a generator, an async body, one that needs an
    // environment of its own) binds its arguments straight from the registers, which outlive the
    // call: no vector to make.
    if (o != nullptr && o->cls == val::CLS_FUNCTION) return store(f, call_script_argv(realm, callee, this_v, &R[first], n, 0), a);
    // The call's instruction is the one before f.pc: its node names the callee in the message.
    if (!val::is_callable(callee)) return store(f, throw_not_callable(realm, bc::bc_node_at(*f.bc, f.pc - 2)), a);
    // No arguments, no vector: null stands for the empty list.
    Args* list = nullptr;
    if (n != 0) {
        if (native && (native_art(val::full(o)->native_id) & ART_VIEW)) {
            // A view on the registers, which outlive the call, in place of a fresh vector.
            gc::GcVec view{&R[first], n, n, 0, gc::VEC_REFS, 0};
            return store(f, call_internal(realm, callee, this_v, &view, 0), a);
        }
        Result<Args*> args = args_of(realm, &R[first], n);
        if (!args.ok()) return {args.status, 0};
        list = args.value;
    }
    return store(f, call_internal(realm, callee, this_v, list, 0), a);
}

// Appends v to the array under construction and counts it in the length.
uint32_t push_elem(Realm* realm, JsObj* arr, uint64_t v) {
    uint32_t st = val::elems_push(realm, arr, v);
    if (st == STATUS_OK) arr->length++;
    return st;
}

inline uint64_t state_word(uint64_t index, uint64_t mode) { return (index << 2) | mode; }

// Closes and pops the top iteration level.
uint32_t close_top(Realm* realm, BcFrame& f) {
    BcIterLevel& lv = f.iters[f.iter_depth - 1];
    uint32_t st = iter_close(realm, &lv.rec);
    f.iter_depth--;
    return st;
}

}  // namespace

// ---- Iteration levels

BcRes bc_iter_jump(Realm* realm, BcFrame& f, uint64_t target) {
    while (f.iter_depth != 0) {
        const BcIterLevel& lv = f.iters[f.iter_depth - 1];
        if (lv.hi == 0 || (target >= lv.lo && target < lv.hi)) break;
        uint32_t st = close_top(realm, f);
        if (st != STATUS_OK) return {st, 0};
        if (f.ctx->state != ST_NORMAL) return stop(f);
    }
    return BC_GO;
}

uint32_t bc_iter_close_above(Realm* realm, BcFrame& f, uint64_t keep) {
    while (f.iter_depth != 0 && f.iters[f.iter_depth - 1].try_at >= keep) {
        uint32_t st = close_top(realm, f);
        if (st != STATUS_OK) return st;
    }
    return STATUS_OK;
}

// ---- Calls

// The site's immediate (f's position already the next) keeps the callee it met for the JIT (see
// bc::CALL_SEEN_MANY): the node, then a count of the calls that met it again up to settling,
// when the body, compiled by then, gets the call memo through which the JIT finds it.
static bool call_site_ok(const BcFrame& f) {
    if (f.pc < 2 || f.pc > f.bc->code.len) return false;
    const uint32_t op = bc::bc_op(f.bc->code.ptr[f.pc - 2]);
    return op == bc::OP_CALL || op == bc::OP_CALLT;
}

static void call_site_note(Realm* realm, BcFrame& f, uint64_t callee) {
    if (!call_site_ok(f)) return;
    uint32_t& seen = f.bc->code.ptr[f.pc - 1];
    const JsObj* fn = val::as_obj(callee);
    const uint64_t node = fn != nullptr && fn->cls == val::CLS_FUNCTION ? val::full(fn)->node : 0;
    if (node == 0 || node + 1 > bc::CALL_SEEN_NODE || (seen != 0 && (seen & bc::CALL_SEEN_NODE) != node + 1)) {
        seen = bc::CALL_SEEN_MANY;
        return;
    }
    seen = seen == 0 ? uint32_t(node) + 1 : seen + bc::CALL_SEEN_ONE;
    if (seen < bc::CALL_SEEN_SETTLED) return;
    BcState& st = *f.bc;
    const uint32_t body = ast::ast_d(*realm->ast, uint32_t(node));
    const uint32_t entry = bc::bc_fast_of(st, body);
    if (entry != 0 && bc::call_memo_find(st.call_memo, uint32_t(node)) == nullptr)
        bc::call_memo_put(st.call_memo, bc::call_memo_make(uint32_t(node), entry, bc::bc_fastn_of(st, body),
                                                           bc::bc_nregs_of(st, body), body, bc::bc_facts_of(st, body)));
}

// g.call(t, x...) of a script function g: g's own call on the registers, one level below the
// built-in's, as the general call counts them. 0 for any other case (nothing done then).
static int call_here(Realm* realm, BcFrame& f, uint32_t op, uint32_t a, uint32_t b, uint32_t n, BcRes* out) {
    uint64_t* R = f.registers;
    if (op != bc::OP_CALLT) return 0;
    const uint64_t g = R[b];
    if (!val::is_object(g) || val::as_obj(g)->cls != val::CLS_FUNCTION) return 0;
    const uint64_t* args = &R[b + 2];
    InterpCtx& c = *f.ctx;
    c.current_native = R[b + 1];
    c.depth++;
    Result<uint64_t> r = call_script_argv(realm, g, n >= 1 ? args[0] : f.undefined_value, n >= 1 ? args + 1 : args,
                                          n >= 1 ? n - 1 : 0, 0);
    c.depth--;
    *out = store(f, r, a);
    return 1;
}

// A built-in called by call or callt (op), as the loop calls it while the JIT is off: its leaf
// case or bc_call_native on the registers, never an argument vector. The JIT is on when the
// handler gets the call (it never translates a built-in). A generator's next and a promise's then
// keep the general call. 1 done (*out the handler's answer), else 0.
static int native_here(Realm* realm, BcFrame& f, uint32_t op, uint32_t a, uint32_t b, uint32_t c, BcRes* out) {
    const JsObj* fn = val::as_obj(f.registers[op == bc::OP_CALLT ? b + 1 : b]);
    if (fn == nullptr || fn->cls != val::CLS_NATIVE) return 0;
    const uint64_t id = val::full(fn)->native_id;
    if (id == builtin::NATIVE_FUNCTION_CALL) return call_here(realm, f, op, a, b, c, out);
    if (id == NATIVE_GEN_NEXT || id == NATIVE_THEN) return 0;
    if (const uint32_t fall = native_art(id) & ART_FALL;
        fall != ART_KEIN && bc_native_leaf(realm, f, bc::bc_insn_word(op, a, b, c), fall)) {
        *out = BC_GO;
        return 1;
    }
    return bc_call_native(realm, f, op, a, b, c, out);
}

// The calls of a site not yet settled, noted first (out of line, so that a settled site keeps
// its short way).
[[gnu::noinline]] static BcRes call_noted(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c) {
    call_site_note(realm, f, f.registers[b]);
    BcRes r;
    if (native_here(realm, f, bc::OP_CALL, a, b, c, &r)) return r;
    return do_call(realm, f, a, b, f.undefined_value, b + 1, c);
}
[[gnu::noinline]] static BcRes callt_noted(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c) {
    call_site_note(realm, f, f.registers[b + 1]);
    BcRes r;
    if (native_here(realm, f, bc::OP_CALLT, a, b, c, &r)) return r;
    return do_call(realm, f, a, b + 1, f.registers[b], b + 2, c);
}

BcRes bck_call(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, uint32_t) {
    if (f.bc->code.ptr[f.pc - 1] < bc::CALL_SEEN_SETTLED) return call_noted(realm, f, a, b, c);
    BcRes r;
    if (native_here(realm, f, bc::OP_CALL, a, b, c, &r)) return r;
    return do_call(realm, f, a, b, f.undefined_value, b + 1, c);
}

BcRes bck_callt(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, uint32_t) {
    if (f.bc->code.ptr[f.pc - 1] < bc::CALL_SEEN_SETTLED) return callt_noted(realm, f, a, b, c);
    BcRes r;
    if (native_here(realm, f, bc::OP_CALLT, a, b, c, &r)) return r;
    return do_call(realm, f, a, b + 1, f.registers[b], b + 2, c);
}

namespace {

using builtin::NATIVE_CHAR_AT;
using builtin::NATIVE_CHAR_CODE_AT;
using builtin::NATIVE_FROM_CHAR_CODE;

// A number word's value; false for any other word (its conversion could run script).
inline bool number_word(uint64_t v, double* x) {
    if (val::is_smi(v)) {
        *x = val::smi_f64(v);
        return true;
    }
    if (!val::is_number(v)) return false;
    *x = val::num_value(v);
    return true;
}

}  // namespace

namespace {

// math_on_words, inline for the loop's own answer of a built-in's call.
inline bool math_words(uint64_t index, const uint64_t* args, uint32_t argc, double* r) {
    constexpr uint64_t ABS = 0, FLOOR = 1, CEIL = 2, TRUNC = 4, SQRT = 5, POW = 6, MIN = 7, MAX = 8;
    double x = 0, y = 0;
    if (argc == 0 || !number_word(args[0], &x) || x != x) return false;
    switch (index) {
        case ABS: *r = __builtin_fabs(x); return true;
        case FLOOR: *r = __builtin_floor(x); return true;
        case CEIL: *r = __builtin_ceil(x); return true;
        case TRUNC: *r = __builtin_trunc(x); return true;
        case SQRT:
            // IEEE 754's square root is correctly rounded; the built-in's own path takes the rest.
            if (!(x > 0) || x > 1.7976931348623157e308) return false;
            *r = __builtin_sqrt(x);
            return true;
        case POW:
            if (argc < 2 || !number_word(args[1], &y)) return false;
            *r = js_pow(x, y);
            return *r == *r;
        case MIN:
        case MAX:
            if (argc != 2 || !number_word(args[1], &y) || y != y) return false;
            if (x == y) {
                // ECMA-262 §21.3.2.24-25: +0 is larger than -0.
                const bool nx = __builtin_signbit(x) != 0, ny = __builtin_signbit(y) != 0;
                *r = nx == ny ? x : ((index == MAX) == !nx ? x : y);
            } else {
                *r = (index == MAX) == (x > y) ? x : y;
            }
            return true;
        default: return false;
    }
}

}  // namespace

bool math_on_words(uint64_t index, const uint64_t* args, uint32_t argc, double* r) {
    return math_words(index, args, argc, r);
}

namespace {

// Room on the native stack for a built-in's call: the stack pointer above the lowest address a
// frame may reach (no frame pointer needed for it). Before the stack is measured, and below that
// address, false: the general call then makes the full test and raises the RangeError.
[[gnu::always_inline]] inline bool stapel_reicht(const InterpCtx& c) {
    uint64_t sp;
#if defined(__x86_64__)
    __asm__("movq %%rsp, %0" : "=r"(sp));
#else
    sp = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
#endif
    return ~sp < c.stack_edge_not;
}

}  // namespace

int bc_call_native(Realm* realm, BcFrame& f, uint32_t op, uint32_t a, uint32_t b, uint32_t n, BcRes* out) {
    uint64_t* R = f.registers;
    const bool with_this = op == bc::OP_CALLT;
    const uint32_t fr = b + uint32_t(with_this);
    const uint64_t callee = R[fr];
    const uint64_t this_v = with_this ? R[b] : f.undefined_value;
    InterpCtx& c = *f.ctx;
    // One level deeper, as call_internal counts a built-in's call; at the limit the general path
    // raises the RangeError.
    if (c.depth >= c.depth_limit || !stapel_reicht(c)) return 0;
    c.depth++;
    c.current_native = callee;
    const uint64_t id = val::full(val::as_obj(callee))->native_id;
    Result<uint64_t> r = n != 0 && regexp_direkt(id) ? regexp_rufen(realm, id, this_v, &R[fr + 1], n)
                                                     : native_body(realm, c, f.undefined_value, id, this_v, &R[fr + 1], n);
    c.depth--;
    if (!r.ok()) {
        *out = {r.status, 0};
        return 1;
    }
    if (c.state == ST_THROW) r.value = f.undefined_value;
    *out = store(f, r, a);
    return 1;
}

namespace {

// A built-in that stopped, threw or failed under jh_nativ: the status left for jh_ruf. A frame
// that generated code built is still unfinished here, without its undefined word: jh_ruf finishes
// it (its result undefined), and the site's guard reads no answer.
[[gnu::noinline]] JitNativ nativ_fehl(BcFrame* f, bool ok) {
    jit_nativ_status(ok ? 1 : 2);
    if (f->mode & BCM_ROH) return {0, JIT_NATIV_NEIN};
    f->result = f->undefined_value;
    return {f->undefined_value, JIT_NATIV_NEIN};
}

// jh_nativ's call of the built-in id. The frame may still be one generated code built and left
// unfinished: a built-in never sees its caller's frame, and jh_ruf finishes it when the call
// stopped, threw or failed.
[[gnu::always_inline]] inline JitNativ nativ_rufen(Realm* realm, BcFrame* f, uint64_t id, uint64_t callee,
                                                   uint64_t this_v, const uint64_t* args, uint64_t argc) {
    InterpCtx& c = *realm->ctx;
    c.depth++;
    c.current_native = callee;
    Result<uint64_t> r = native_body(realm, c, val::realm_undefined(realm), id, this_v, args, uint32_t(argc));
    c.depth--;
    if (r.ok() && c.state == ST_NORMAL) [[likely]]
        return {r.value, JIT_NATIV_FERTIG};
    return nativ_fehl(f, r.ok());
}

// A built-in that reads only its argument words, given at least one: the handler's call on a
// view of the words, with the few words kept over it that the way back needs. The routine has
// recorded the running built-in.
[[gnu::noinline]] JitNativ nativ_sicht(Realm* realm, BcFrame* f, uint64_t id, uint64_t this_v, const uint64_t* args,
                                       uint64_t argc) {
    InterpCtx& c = *realm->ctx;
    const NativeHook* h = c.native_hook;
    gc::GcVec view{const_cast<uint64_t*>(args), uint32_t(argc), uint32_t(argc), 0, gc::VEC_REFS, 0};
    c.depth++;
    Result<uint64_t> r = h->code(realm, id, this_v, &view, 0, h);
    c.depth--;
    if (r.ok() && c.state == ST_NORMAL) [[likely]]
        return {r.value, JIT_NATIV_FERTIG};
    return nativ_fehl(f, r.ok());
}

// Any other built-in: its call as the executor makes it. Apart, so that jh_nativ keeps no frame
// of its own; six words, all in registers (the id is read again).
[[gnu::noinline]] JitNativ nativ_allgemein(Realm* realm, BcFrame* f, uint64_t callee, uint64_t this_v,
                                           const uint64_t* args, uint64_t argc) {
    const uint64_t id = val::full(reinterpret_cast<const JsObj*>(callee))->native_id;
    return nativ_rufen(realm, f, id, callee, this_v, args, argc);
}

// indexOf: a string in a string without the built-in's call, else the call.
[[gnu::noinline]] JitNativ nativ_suche(Realm* realm, BcFrame* f, uint64_t callee, uint64_t this_v,
                                       const uint64_t* args, uint64_t argc) {
    if (const uint64_t v = text_suche_blatt(this_v, args, argc)) {
        realm->ctx->current_native = callee;
        return {v, JIT_NATIV_FERTIG};
    }
    return nativ_rufen(realm, f, builtin::NATIVE_STRING_INDEX_OF, callee, this_v, args, argc);
}

// Math.pow of two numbers, which the routine leaves to this call: the answer without the
// built-in's dispatch, else the call.
[[gnu::noinline]] JitNativ nativ_pow(Realm* realm, BcFrame* f, uint64_t callee, uint64_t this_v, const uint64_t* args,
                                     uint64_t argc) {
    double x = 0;
    if (math_words(MATH_POW, args, uint32_t(argc), &x)) {
        uint64_t v = 0;
        if (val::smi_passt(x)) v = val::smi_new(int64_t(x));
        else if (Result<val::Value> b = val::realm_num_boxed(realm, x); b.ok()) v = b.value;
        if (v != 0) {
            realm->ctx->current_native = callee;
            return {v, JIT_NATIV_FERTIG};
        }
    }
    return nativ_rufen(realm, f, NATIVE_MATH_FIRST + MATH_POW, callee, this_v, args, argc);
}

}  // namespace

JitNativ jh_nativ(Realm* realm, BcFrame* f, uint64_t callee, uint64_t this_v, const uint64_t* args, uint64_t argc) {
    // The routine calls with a built-in, its class tested: no tag test here.
    const uint64_t id = val::full(reinterpret_cast<const JsObj*>(callee))->native_id;
    // The ids with cases of their own lie below the RegExp and host ones, which one test passes.
    static_assert(builtin::NATIVE_FUNCTION_CALL < NATIVE_MATH_FIRST + MATH_POW &&
                      builtin::NATIVE_STRING_INDEX_OF < NATIVE_MATH_FIRST + MATH_POW &&
                      builtin::NATIVE_ARRAY_SPLICE < NATIVE_MATH_FIRST + MATH_POW,
                  "Math.pow's id is the largest with a case");
    if (id <= NATIVE_MATH_FIRST + MATH_POW) {
        // Function.prototype.call is the executor's: its call fills the site's slot with its target.
        if (id == builtin::NATIVE_FUNCTION_CALL) return {0, JIT_NATIV_NEIN};
        if (id == builtin::NATIVE_STRING_INDEX_OF) return nativ_suche(realm, f, callee, this_v, args, argc);
        if (id == NATIVE_MATH_FIRST + MATH_POW) return nativ_pow(realm, f, callee, this_v, args, argc);
        // splice's common case calls nothing that could throw or stop: no level, no handler.
        if (id == builtin::NATIVE_ARRAY_SPLICE) {
            if (const uint64_t r = array_splice_quick(realm, this_v, args, argc)) return {r, JIT_NATIV_FERTIG};
        }
    }
    if (argc != 0 && regexp_direkt(id)) return jh_re_ruf(realm, f, this_v, args, argc, id);
    if (argc != 0 && (native_art(id) & (ART_VIEW | ART_GEN)) == ART_VIEW) return nativ_sicht(realm, f, id, this_v, args, argc);
    return nativ_allgemein(realm, f, callee, this_v, args, argc);
}

JitNativ jh_re_ruf(Realm* realm, BcFrame* f, uint64_t this_v, const uint64_t* args, uint64_t argc, uint64_t id) {
    InterpCtx& c = *realm->ctx;
    c.depth++;
    Result<uint64_t> r = regexp_rufen(realm, id, this_v, args, uint32_t(argc));
    c.depth--;
    if (r.ok() && c.state == ST_NORMAL) [[likely]]
        return {r.value, JIT_NATIV_FERTIG};
    return nativ_fehl(f, r.ok());
}

JitNativ jh_nativ_fehl(BcFrame* f, uint64_t status) { return nativ_fehl(f, status == STATUS_OK); }

uint64_t jit_adr_re_exec() {
    // Generated code reads the answer from RAX and RDX.
    static_assert(sizeof(Result<uint64_t>) == 16 && offsetof(Result<uint64_t>, status) == 0 &&
                      offsetof(Result<uint64_t>, value) == 8,
                  "a Result comes back as the status word and the value word");
    Result<uint64_t> (*fn)(Realm*, uint64_t, uint64_t) = &regexp::regexp_exec;
    return reinterpret_cast<uint64_t>(fn);
}
uint64_t jit_adr_nativ_fehl() { return reinterpret_cast<uint64_t>(&jh_nativ_fehl); }
uint64_t jit_adr_re_ersetzen() { return reinterpret_cast<uint64_t>(&regexp::replace_quick); }

static_assert(NATIVE_GEN_NEXT == gen::NID_GEN_NEXT && NATIVE_THEN == gen::NID_THEN,
              "the loop's ids of a generator's next and a promise's then");

int bc_gen_next_call(Realm* realm, BcFrame& f, uint32_t word, BcRes* out) {
    const uint32_t a = bc::bc_a(word), b = bc::bc_b(word), n = bc::bc_c(word);
    const bool with_this = bc::bc_op(word) == bc::OP_CALLT;
    uint64_t* R = f.registers;
    const uint32_t fr = with_this ? b + 1 : b;
    InterpCtx& c = *f.ctx;
    // The built-in's own call level, as call_internal counts it; at the limit the general path
    // raises the RangeError.
    if (c.depth + 1 > c.depth_limit || stapel_knapp(c)) return 0;
    c.depth++;
    c.current_native = R[fr];
    const uint64_t this_v = with_this ? R[b] : f.undefined_value, x = n >= 1 ? R[fr + 1] : f.undefined_value;
    Result<uint64_t> r = val::full(val::as_obj(R[fr]))->native_id == NATIVE_GEN_NEXT
                             ? gen::gen_resume(realm, this_v, x, gen::RESUME_NEXT)
                             : gen::promise_then(realm, this_v, x, n >= 2 ? R[fr + 2] : f.undefined_value);
    c.depth--;
    if (!r.ok() || c.state == ST_THROW) r.value = f.undefined_value;
    *out = store(f, r, a);
    return 1;
}

namespace {

// The realm's shared one-unit string of unit once str_of_unit has made it, else 0.
inline uint64_t shared_unit(const Realm* realm, uint32_t unit) {
    return unit < val::STR_UNIT_CACHE ? gc::vec_get(realm->small_strs, unit) : 0;
}

// The cases of bc_native_leaf, each entered last (a jump) with the level and stack tested, so
// that none keeps registers across the others. The result into R[a] and the running built-in
// recorded; 0 leaves the call to bc_call_native.

// The one-unit string of unit that is not shared yet. A string that cannot be had goes to
// bc_call_native, which reports it.
[[gnu::noinline]] int leaf_einheit(Realm* realm, uint64_t* R, uint32_t a, uint32_t unit) {
    Result<val::JsStr*> u = val::str_of_unit(realm, unit);
    if (!u.ok()) return 0;
    R[a] = val::as_value(u.value);
    return 1;
}

// The one-unit string of unit into R[a]: the realm's shared one once made.
inline int leaf_text_ende(Realm* realm, uint64_t* R, uint32_t a, uint32_t unit) {
    if (const uint64_t shared = shared_unit(realm, unit)) {
        R[a] = shared;
        return 1;
    }
    return leaf_einheit(realm, R, a, unit);
}

// indexOf of a string in a string (text_suche_blatt).
[[gnu::noinline]] int leaf_suche(BcFrame& f, uint32_t word) {
    uint64_t* R = f.registers;
    const uint32_t b = bc::bc_b(word);
    if (bc::bc_op(word) != bc::OP_CALLT) return 0;
    const uint64_t v = text_suche_blatt(R[b], &R[b + 2], bc::bc_c(word));
    if (v == 0) return 0;
    R[bc::bc_a(word)] = v;
    f.ctx->current_native = R[b + 1];
    return 1;
}

// charCodeAt (code 1) and charAt of a small integer inside a string.
[[gnu::noinline]] int leaf_text(Realm* realm, BcFrame& f, uint32_t word, uint32_t code) {
    const uint32_t b = bc::bc_b(word);
    uint64_t* R = f.registers;
    if (bc::bc_c(word) == 0 || bc::bc_op(word) != bc::OP_CALLT) return 0;
    const uint64_t s = R[b], x = R[b + 2];
    if (!val::is_string(s) || !val::is_smi(x)) return 0;
    const int64_t i = val::smi_int(x);
    if (i < 0 || uint64_t(i) >= val::str_len(s)) return 0;
    const uint32_t unit = val::str_at(s, uint64_t(i));
    f.ctx->current_native = R[b + 1];
    if (code) {
        R[bc::bc_a(word)] = val::smi_new(unit);
        return 1;
    }
    return leaf_text_ende(realm, R, bc::bc_a(word), unit);
}

// String.fromCharCode of one small integer: ToUint16 of an integer is its value modulo 2^16.
[[gnu::noinline]] int leaf_fcc(Realm* realm, BcFrame& f, uint32_t word) {
    const uint32_t b = bc::bc_b(word), fr = b + uint32_t(bc::bc_op(word) == bc::OP_CALLT);
    uint64_t* R = f.registers;
    const uint64_t x = R[fr + 1];
    if (bc::bc_c(word) != 1 || !val::is_smi(x)) return 0;
    f.ctx->current_native = R[fr];
    return leaf_text_ende(realm, R, bc::bc_a(word), uint32_t(uint64_t(val::smi_int(x))) & 0xFFFF);
}

// The box of a Math function's answer x into R[a] (a box that cannot be had goes to
// bc_call_native, which reports it).
[[gnu::noinline]] int leaf_box(Realm* realm, BcFrame& f, uint32_t word, double x) {
    Result<val::Value> v = val::realm_num_boxed(realm, x);
    if (!v.ok()) return 0;
    f.registers[bc::bc_a(word)] = v.value;
    f.ctx->current_native = f.registers[bc::bc_b(word) + uint32_t(bc::bc_op(word) == bc::OP_CALLT)];
    return 1;
}

// Math.sqrt and Math.pow, whose doubles take calls of their own.
[[gnu::noinline]] int leaf_math_ruf(Realm* realm, BcFrame& f, uint32_t word, uint64_t index) {
    const uint32_t fr = bc::bc_b(word) + uint32_t(bc::bc_op(word) == bc::OP_CALLT);
    uint64_t* R = f.registers;
    double x = 0;
    if (!math_words(index, &R[fr + 1], bc::bc_c(word), &x)) return 0;
    if (!val::smi_passt(x)) return leaf_box(realm, f, word, x);
    R[bc::bc_a(word)] = val::smi_new(int64_t(x));
    f.ctx->current_native = R[fr];
    return 1;
}

// The Math functions, and indexOf handed on to leaf_suche. Small integers first: floor, ceil and
// trunc answer their argument, abs its magnitude, min and max of two the one they pick, all
// without a double.
[[gnu::noinline]] int leaf_math(Realm* realm, BcFrame& f, uint32_t word) {
    constexpr uint64_t ABS = 0, FLOOR = 1, CEIL = 2, TRUNC = 4, SQRT = 5, POW = 6, MIN = 7, MAX = 8;
    const uint32_t b = bc::bc_b(word), n = bc::bc_c(word), fr = b + uint32_t(bc::bc_op(word) == bc::OP_CALLT);
    uint64_t* R = f.registers;
    const uint64_t callee = R[fr];
    const uint64_t index = val::full(val::as_obj(callee))->native_id - NATIVE_MATH_FIRST;
    if (index == SQRT || index == POW) return leaf_math_ruf(realm, f, word, index);
    const uint64_t* args = &R[fr + 1];
    if (n != 0 && val::is_smi(args[0])) {
        const uint64_t w0 = args[0];
        uint64_t r = 0;
        switch (index) {
            case FLOOR:
            case CEIL:
            case TRUNC: r = w0; break;
            case ABS: {
                const int64_t v = val::smi_int(w0);
                if (v >= 0) r = w0;
                else if (val::smi_passt_int(-v)) r = val::smi_new(-v);
                break;
            }
            case MIN:
            case MAX:
                if (n == 2 && val::is_smi(args[1])) {
                    const bool x_kleiner = val::smi_int(w0) < val::smi_int(args[1]);
                    r = x_kleiner == (index == MIN) ? w0 : args[1];
                }
                break;
            default: break;
        }
        if (r != 0) {
            R[bc::bc_a(word)] = r;
            f.ctx->current_native = callee;
            return 1;
        }
    }
    double x = 0;
    // indexOf shares this case (no Math function answers it): past the Math ids, its own leaf.
    if (!math_words(index, args, n, &x)) return index > MAX ? leaf_suche(f, word) : 0;
    if (!val::smi_passt(x)) return leaf_box(realm, f, word, x);
    R[bc::bc_a(word)] = val::smi_new(int64_t(x));
    f.ctx->current_native = callee;
    return 1;
}

// push of one value and pop on a plain dense array, as generated code takes them (jh_feld).
[[gnu::noinline]] int leaf_feld(Realm* realm, BcFrame& f, uint32_t word) {
    uint64_t* R = f.registers;
    const uint32_t b = bc::bc_b(word);
    if (bc::bc_op(word) != bc::OP_CALLT) return 0;
    const uint64_t id = val::full(val::as_obj(R[b + 1]))->native_id;
    if (id == NATIVE_ARRAY_PUSH && bc::bc_c(word) != 1) return 0;
    const uint64_t v = jh_feld(realm, R[b], &R[b + 2], id == NATIVE_ARRAY_POP ? 1 : 0);
    if (v == 0) return 0;
    R[bc::bc_a(word)] = v;
    f.ctx->current_native = R[b + 1];
    return 1;
}

}  // namespace

uint64_t text_suche_blatt(uint64_t this_v, const uint64_t* args, uint64_t argc) {
    if (argc == 0 || !val::is_string(this_v) || !val::is_string(args[0])) return 0;
    uint64_t from = 0;
    if (argc >= 2 && !val::is_undefined(args[1])) {
        // ToIntegerOrInfinity of a small integer is itself; the position is clamped to the string.
        if (!val::is_smi(args[1])) return 0;
        const int64_t x = val::smi_int(args[1]);
        const uint64_t len = val::str_len(this_v);
        from = x <= 0 ? 0 : uint64_t(x) >= len ? len : uint64_t(x);
    }
    return val::smi_new(val::str_index_of(this_v, args[0], from));
}

int bc_native_leaf(Realm* realm, BcFrame& f, uint32_t word, uint32_t fall) {
    const InterpCtx& c = *f.ctx;
    // The built-in's own level is never entered, but its depth test stays: at the limit the
    // general path raises the RangeError.
    if (c.depth >= c.depth_limit || !stapel_reicht(c)) return 0;
    switch (fall) {
        case ART_CODE: return leaf_text(realm, f, word, 1);
        case ART_CHAR: return leaf_text(realm, f, word, 0);
        case ART_FCC: return leaf_fcc(realm, f, word);
        case ART_FELD: return leaf_feld(realm, f, word);
        default: return leaf_math(realm, f, word);
    }
}

BcRes bc_call_general(Realm* realm, BcFrame& f, uint32_t op, uint32_t a, uint32_t b, uint32_t c) {
    if (op == bc::OP_CALLT) return do_call(realm, f, a, b + 1, f.registers[b], b + 2, c, false);
    return do_call(realm, f, a, b, f.undefined_value, b + 1, c, false);
}

BcRes bck_new(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, uint32_t) {
    BcRes res{};
    if (bc_new_direct(realm, f, a, b, c, &res)) return res;
    Result<Args*> args = args_of(realm, &f.registers[b + 1], c);
    if (!args.ok()) return {args.status, 0};
    return store(f, construct(realm, f.registers[b], args.value), a);
}

// ---- Function objects

BcRes bck_func(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, uint32_t imm) {
    const AstStore& ast = *realm->ast;
    const uint32_t name_node = ast::ast_a(ast, imm);
    const uint32_t own = name_node != 0 ? ast::ast_a(ast, name_node) : NO_NAME_ID;
    val::Env* closure = f.env;
    if (c == bc::FUNC_NAMED_EXPR) {
        // The name's scope is made with its binding in it, set once the function exists.
        Result<val::Env*> e{STATUS_OK, nullptr};
        if (own != NO_NAME_ID) {
            Result<val::Key> k = val::key_for_name(realm, own);
            if (!k.ok()) return {k.status, 0};
            e = val::env_new_one(realm, f.env, k.value, val::BIND_INITIALISED);
        } else {
            e = val::env_new(realm, f.env, val::ENV_DECLARATIVE);
        }
        if (!e.ok()) return {e.status, 0};
        closure = e.value;
    }
    Result<uint64_t> fn = make_function(realm, imm, closure, own);
    if (!fn.ok()) return {fn.status, 0};
    if (c == bc::FUNC_NAMED_EXPR && own != NO_NAME_ID) {
        val::env_set_slot(closure, 0, fn.value);
    } else if (c == bc::FUNC_INFER_NAME) {
        JsObj* o = val::as_obj(fn.value);
        if (o != nullptr && val::is_lazy_fn(o)) {
            val::lazy_fn_name(o, b);
        } else {
            Result<val::JsStr*> name = val::str_of_name(realm, b);
            if (!name.ok()) return {name.status, 0};
            Result<uint8_t> n = name_anonymous_str(realm, fn.value, name.value);
            if (!n.ok()) return {n.status, 0};
        }
    }
    f.registers[a] = fn.value;
    return after(f, STATUS_OK);
}

// ---- Object and array literals

BcRes bck_newobj(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, uint32_t imm) {
    JsObj* proto = val::realm_proto(realm, val::PROTO_OBJECT);
    if (c != 0) {
        // The one-step form: imm names the site's key template, b the first of c value registers.
        const JsObj* t = val::as_obj(gc::vec_get(f.constants, imm));
        if (t == nullptr || b + c > bc::REG_FILE) return bck_unbekannt(realm, f, a, b, c, imm);
        Result<JsObj*> o = val::obj_new_from_template(realm, proto, t, &f.registers[b], c);
        if (!o.ok()) return {o.status, 0};
        f.registers[a] = val::as_value(o.value);
        return BC_GO;
    }
    Result<JsObj*> o = val::obj_new_sized(realm, proto, imm);
    if (!o.ok()) return {o.status, 0};
    f.registers[a] = val::as_value(o.value);
    return BC_GO;
}

namespace {

// An anonymous function or class definition takes the key as its name (the compiler's flag says
// which values are one: a parenthesised comma expression yielding a function is not).
BcRes define_named(Realm* realm, BcFrame& f, uint64_t obj, uint64_t key, uint64_t v, bool anonymous_def) {
    if (anonymous_def && is_fn_obj(v)) {
        Result<val::JsStr*> nm = key_fn_name(realm, key, 0, false);
        if (!nm.ok()) return {nm.status, 0};
        Result<uint8_t> n = name_anonymous_str(realm, v, nm.value);
        if (!n.ok()) return {n.status, 0};
    }
    JsObj* o = val::as_obj(obj);
    if (o == nullptr) return BC_GO;  // the compiler emits defp only on a register newobj filled
    return after(f, define_value(realm, o, key, v, val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE));
}

}  // namespace

BcRes bck_defp(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, uint32_t imm) {
    if (c == 0) {
        // A value that takes no name from its key: the plain data definition at once.
        JsObj* o = val::as_obj(f.registers[a]);
        if (o != nullptr)
            return after(f, val::obj_put_fields(o, imm, f.registers[b], 0,
                                                val::ATTR_WRITABLE | val::ATTR_ENUMERABLE | val::ATTR_CONFIGURABLE)
                                .status);
    }
    return define_named(realm, f, f.registers[a], imm, f.registers[b], c != 0);
}

BcRes bck_defpr(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, uint32_t imm) {
    Result<uint64_t> k = to_property_key(realm, f.registers[b]);
    if (!k.ok()) return {k.status, 0};
    if (f.ctx->state != ST_NORMAL) return stop(f);
    return define_named(realm, f, f.registers[a], k.value, f.registers[c], imm != 0);
}

BcRes bck_newarr(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, uint32_t imm) {
    // The leading elements sit in consecutive registers, or in consecutive constants: copied in
    // as the array is made.
    const uint64_t* from = &f.registers[b];
    if (imm & bc::NEWARR_CONSTS) {
        const uint64_t k0 = imm & ~bc::NEWARR_CONSTS;
        if (k0 + c > gc::vec_len(f.constants)) return bck_unbekannt(realm, f, a, b, c, imm);
        from = f.constants->data + f.constants->head + k0;
    }
    Result<JsObj*> arr = val::array_new_from(realm, from, c, bc_array_room(c, imm));
    if (!arr.ok()) return {arr.status, 0};
    f.registers[a] = val::as_value(arr.value);
    return BC_GO;
}

BcRes bck_apush(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, uint32_t) {
    JsObj* arr = val::as_obj(f.registers[a]);
    if (arr == nullptr) return BC_GO;  // the compiler emits apush only on a register newarr filled
    if (c == 0) return after(f, push_elem(realm, arr, f.registers[b]));
    // One value at a time, closing the iterator when the spread ends early.
    return after(f, spread_into(realm, f.registers[b], nullptr, arr));
}

// ---- Environments

BcRes bck_pushenv(Realm* realm, BcFrame& f, uint32_t a, uint32_t, uint32_t c, uint32_t imm) {
    const AstStore& ast = *realm->ast;
    Result<val::Env*> e = val::env_new(realm, f.env, val::ENV_DECLARATIVE);
    if (!e.ok()) return {e.status, 0};
    val::Env* env = e.value;
    uint32_t st = STATUS_OK;
    switch (c) {
    case bc::ENV_BLOCK:
        st = hoist_declarations(realm, env, ast::ast_a(ast, imm), ast::ast_b(ast, imm), 0);
        break;
    case bc::ENV_LOOP_HEAD:
        st = hoist_one(realm, env, ast::ast_a(ast, imm), 0).status;
        break;
    case bc::ENV_CATCH: {
        const uint32_t target = ast::ast_a(ast, imm);
        if (target != 0) {
            st = hoist_names(realm, env, target, val::BIND_MUTABLE);
            if (st == STATUS_OK && f.ctx->state == ST_NORMAL)
                st = bind_pattern_init(realm, env, target, f.registers[a], DECL_LET).status;
        }
        break;
    }
    case bc::ENV_SWITCH: {
        const uint32_t list = ast::ast_b(ast, imm), n = ast::ast_c(ast, imm);
        for (uint32_t i = 0; i < n && st == STATUS_OK && f.ctx->state == ST_NORMAL; i++) {
            const uint32_t clause = ast::ast_list_at(ast, list, i);
            st = hoist_declarations(realm, env, ast::ast_b(ast, clause), ast::ast_c(ast, clause), 0);
        }
        break;
    }
    default: {
        const uint32_t target = ast::ast_a(ast, ast::ast_list_at(ast, ast::ast_b(ast, imm), 0));
        st = hoist_names(realm, env, target, 0);
        if (st == STATUS_OK && f.ctx->state == ST_NORMAL)
            st = bind_pattern_init(realm, env, target, f.registers[a], ast::ast_a(ast, imm)).status;
        break;
    }
    }
    if (st != STATUS_OK) return {st, 0};
    f.env = env;
    return after(f, STATUS_OK);
}

BcRes bck_popenv(Realm*, BcFrame& f, uint32_t a, uint32_t, uint32_t, uint32_t) {
    for (uint32_t i = 0; i < a && f.env != nullptr; i++) f.env = f.env->parent;
    return BC_GO;
}

BcRes bck_iterenv(Realm* realm, BcFrame& f, uint32_t, uint32_t, uint32_t, uint32_t) {
    Result<val::Env*> e = copy_env(realm, f.env, f.env->parent);
    if (!e.ok()) return {e.status, 0};
    f.env = e.value;
    return BC_GO;
}

// ---- Iteration

BcRes bck_items(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t c, uint32_t) {
    uint64_t* R = f.registers;
    const uint64_t v = R[b];
    if (c != 0) {
        gc::GcVec* keys = nullptr;
        if (!val::is_smi(v) && val::val_tag(v) <= val::TAG_NULL) {
            Result<gc::GcVec*> e = gc::vec_new(gc::VEC_REFS);
            if (!e.ok() || e.value == nullptr) return {STATUS_NO_MEMORY, 0};
            keys = e.value;
        } else {
            Result<gc::GcVec*> k = enumerate_keys(realm, v);
            if (!k.ok()) return {k.status, 0};
            if (f.ctx->state != ST_NORMAL) return stop(f);
            keys = k.value;
            if (!val::is_string(v)) {
                // The object goes in front of its keys: each key is looked for again at its turn.
                R[a] = reinterpret_cast<uint64_t>(keys);  // held while the vector below is made
                Result<uint64_t> o = to_object(realm, v);
                if (!o.ok()) return {o.status, 0};
                if (f.ctx->state != ST_NORMAL) return stop(f);
                R[a + 1] = o.value;
                Result<gc::GcVec*> e = gc::vec_new(gc::VEC_REFS);
                if (!e.ok() || e.value == nullptr) return {STATUS_NO_MEMORY, 0};
                const uint64_t n = gc::vec_len(keys);
                uint32_t st = gc::vec_push(e.value, o.value);
                for (uint64_t i = 0; i < n && st == STATUS_OK; i++) st = gc::vec_push(e.value, gc::vec_get(keys, i));
                if (st != STATUS_OK) return {st, 0};
                R[a] = reinterpret_cast<uint64_t>(e.value);
                R[a + 1] = state_word(1, BCI_VECTOR) | BCI_KEYS;
                return BC_GO;
            }
        }
        R[a] = reinterpret_cast<uint64_t>(keys);
        R[a + 1] = state_word(0, BCI_VECTOR);
        return BC_GO;
    }
    JsObj* arr = val::as_obj(v);
    if (arr != nullptr && arr->cls == val::CLS_ARRAY && array_iter_plain(realm, arr)) {
        R[a] = v;
        R[a + 1] = state_word(0, BCI_LIVE);
        return BC_GO;
    }
    // A level of this register still open was left by a way no jump showed: close it now.
    for (uint64_t i = 0; i < f.iter_depth; i++) {
        if (f.iters[i].reg != a) continue;
        while (f.iter_depth > i) {
            uint32_t st = close_top(realm, f);
            if (st != STATUS_OK) return {st, 0};
            if (f.ctx->state != ST_NORMAL) return stop(f);
        }
        break;
    }
    if (f.iter_depth >= BC_ITER_LEVELS) {
        // Too many loops open in one frame: take every value at once.
        Result<gc::GcVec*> all = iterate_values(realm, v);
        if (!all.ok()) return {all.status, 0};
        if (f.ctx->state != ST_NORMAL) return stop(f);
        R[a] = reinterpret_cast<uint64_t>(all.value);
        R[a + 1] = state_word(0, BCI_VECTOR);
        return BC_GO;
    }
    BcIterLevel& lv = f.iters[f.iter_depth];
    uint32_t st = iter_open(realm, v, &lv.rec);
    if (st != STATUS_OK) return {st, 0};
    if (f.ctx->state != ST_NORMAL) return stop(f);
    lv.reg = a;
    lv.lo = 0;
    lv.hi = 0;
    lv.try_at = uint32_t(f.try_depth);
    R[a] = lv.rec.iterator;
    R[a + 1] = BCI_ITER | state_word(f.iter_depth, 1);
    f.iter_depth++;
    return BC_GO;
}

namespace {

// A for-of step whose iterator is a generator of a bytecode body, suspended or not started, with
// its own next: the body's run straight on the executor, as the generator's next would run it
// (the level counted, the depth and the native stack checked), without its result object. 1 with
// the value, 0 when the body ended (a throw is left pending) and the record is done, 2 when the
// step is not of this kind (iter_step takes it).
Result<uint8_t> gen_itnext(Realm* realm, IterRec& rec, uint64_t* out) {
    if (rec.kind != ITER_PROTOCOL || rec.done) return {STATUS_OK, 2};
    const JsObj* nf = val::as_obj(rec.next);
    InterpCtx& c = *realm->ctx;
    if (nf == nullptr || nf->cls != val::CLS_NATIVE || val::full(nf)->native_id != NATIVE_GEN_NEXT ||
        c.depth + 1 > c.depth_limit || stapel_knapp(c))
        return {STATUS_OK, 2};
    val::GenState* gs = gen::gen_bc_resumable(rec.iterator);
    if (gs == nullptr) return {STATUS_OK, 2};
    c.depth++;
    c.current_native = rec.next;
    gen::gen_bc_take(gs);
    uint64_t v = 0;
    Result<uint8_t> r = bc_gen_run(realm, gen::gen_bc_save(gs), gs->env, val::realm_undefined(realm), gen::RESUME_NEXT,
                                   &v);
    c.depth--;
    if (r.ok() && r.value) {
        gen::gen_bc_yielded(gs, v);
        *out = v;
        return {STATUS_OK, 1};
    }
    gen::gen_bc_done(gs);
    rec.done = 1;
    if (!r.ok()) return {r.status, 0};
    // The body's return value is not a step's.
    if (c.state == ST_RETURN) c.state = ST_NORMAL;
    return {STATUS_OK, 0};
}

}  // namespace

BcRes bck_itnext(Realm* realm, BcFrame& f, uint32_t a, uint32_t b, uint32_t, uint32_t imm) {
    uint64_t* R = f.registers;
    const uint64_t w = R[b + 1];
    if (w & BCI_ITER) {
        const uint64_t level = (w & 0xFFFF) >> 2;
        if ((w & BCI_ITER_DONE) || level >= f.iter_depth || f.iters[level].reg != b) {
            f.pc = imm;
            return BC_GO;
        }
        BcIterLevel& lv = f.iters[level];
        if (lv.hi == 0) {
            lv.lo = uint32_t(f.pc - 2);
            lv.hi = imm;
        }
        uint64_t item = 0;
        Result<uint8_t> s = gen_itnext(realm, lv.rec, &item);
        if (!s.ok()) return {s.status, 0};
        if (s.value == 1) {
            R[a] = item;
            return BC_GO;
        }
        if (s.value == 2) s = iter_step(realm, &lv.rec, &item);
        if (!s.ok()) return {s.status, 0};
        if (s.value) {
            R[a] = item;
            return BC_GO;
        }
        // Done, or the step threw: nothing is left to close either way.
        while (f.iter_depth > level) f.iter_depth--;
        R[b + 1] = w | BCI_ITER_DONE;
        if (f.ctx->state != ST_NORMAL) return stop(f);
        f.pc = imm;
        return BC_GO;
    }
    uint64_t i = (w & (BCI_KEYS - 1)) >> 2;
    if (w & BCI_KEYS) {
        gc::GcVec* vec = reinterpret_cast<gc::GcVec*>(R[b]);
        const uint64_t n = vec == nullptr ? 0 : gc::vec_len(vec);
        for (; i < n; i++) {
            // A key deleted before its turn is not visited (ECMA-262 §14.7.5.9).
            const uint64_t name = gc::vec_get(vec, i);
            Result<uint64_t> k = val::key_for_str(realm, val::as_str(name));
            if (!k.ok()) return {k.status, 0};
            Result<uint8_t> has = has_prop(realm, gc::vec_get(vec, 0), k.value);
            if (!has.ok()) return {has.status, 0};
            if (f.ctx->state != ST_NORMAL) return stop(f);
            if (!has.value) continue;
            R[a] = name;
            R[b + 1] = state_word(i + 1, BCI_VECTOR) | BCI_KEYS;
            return BC_GO;
        }
        f.pc = imm;
        return BC_GO;
    }
    if (w & 2) {
        JsObj* arr = val::as_obj(R[b]);
        if (arr == nullptr || i >= arr->length) {
            f.pc = imm;
            return BC_GO;
        }
        uint64_t e = val::elems_get(realm, arr, i);
        if (val::is_gap(e)) {
            Result<uint64_t> r = bc_index_get(realm, R[b], val::smi_new(int64_t(i)));
            if (!r.ok()) return {r.status, 0};
            if (f.ctx->state != ST_NORMAL) return stop(f);
            e = r.value;
        }
        R[a] = e;
        R[b + 1] = state_word(i + 1, BCI_LIVE);
        return BC_GO;
    }
    gc::GcVec* vec = reinterpret_cast<gc::GcVec*>(R[b]);
    if (vec == nullptr || i >= gc::vec_len(vec)) {
        f.pc = imm;
        return BC_GO;
    }
    R[a] = gc::vec_get(vec, i);
    R[b + 1] = state_word(i + 1, BCI_VECTOR);
    return BC_GO;
}

// ---- Binding

BcRes bck_bind(Realm* realm, BcFrame& f, uint32_t, uint32_t b, uint32_t c, uint32_t imm) {
    const uint64_t v = f.registers[b];
    if (c & bc::BIND_ASSIGN) return after(f, bind_pattern(realm, f.env, imm, v, BIND_ASSIGN).status);
    const AstStore& ast = *realm->ast;
    if ((c & bc::BIND_NAME_FN) && ast::ast_kind(ast, imm) == ast::IDENTIFIER) {
        Result<uint8_t> n = name_anonymous(realm, v, ast::ast_a(ast, imm));
        if (!n.ok()) return {n.status, 0};
    }
    return after(f, init_binding(realm, f.env, imm, v, c & bc::BIND_KIND_MASK).status);
}

}  // namespace interp

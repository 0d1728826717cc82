// The interpreter context: completion state, call depth, the native-stack check, the step and
// time budget with its pauses, the hook slots with their default stubs, and the small object
// operations the built-ins share.
#include <sys/resource.h>

#include "js/interp/interp.h"
#include "js/front/lex.h"
#include "js/front/parse.h"
#include "platform/sys.h"

namespace interp {

namespace {

// Process-wide words: the pause suppression, the counting switch and its counters.
uint8_t g_pause_frei = 1;
uint8_t g_zaehl = 0;
uint64_t g_zaehler[COUNTERS];
uint64_t g_bins[2][COUNTER_BINS];

constexpr char MSG_NATIVE[] = "no native table installed yet";
constexpr char MSG_GEN[] = "generators are not supported here";
constexpr char MSG_PROXY[] = "no proxy support installed here";
constexpr char MSG_DESC[] = "no descriptor support installed";
constexpr char MSG_BUDGET[] = "the script ran past the budget it was given";

InterpCtx* ctx_from(Realm* realm) { return realm->ctx; }

// Makes a due pause callback; time spent inside moves a deadline later.
void pause_call(InterpCtx& c) {
    c.pause_count++;
    PauseHook rec{c.pause_hook};
    c.pause_hook(c.pause_data, &rec);
}

// The low and high end of the "[stack]" mapping in /proc/self/maps; 0 when not found.
// The file is read to its end in pieces: a process with many mappings (a sanitizer build, a
// large page) lists the stack far past the first few kilobytes.
uint64_t maps_stack_range(uint64_t* lo_out) {
    *lo_out = 0;
    int64_t fd = sys::open("/proc/self/maps", sys::O_RDONLY | sys::O_CLOEXEC, 0);
    if (sys::failed(fd)) return 0;
    constexpr uint64_t CAP = 8192;
    constexpr uint64_t MAX_BYTES = 64ull << 20;  // a bound on the walk
    uint8_t buf[CAP];
    uint64_t have = 0;   // bytes in buf not yet walked
    uint64_t total = 0;
    uint64_t lo = 0, hi = 0;
    bool found = false, skipping = false, eof = false;
    while (!found && !eof && total < MAX_BYTES) {
        int64_t n = sys::read(int32_t(fd), buf + have, CAP - have);
        if (n == sys::ERR_INTR) continue;
        if (sys::failed(n) || n <= 0) {
            eof = true;
        } else {
            have += uint64_t(n);
            total += uint64_t(n);
        }
        uint64_t start = 0;
        for (uint64_t i = 0; i < have && !found; i++) {
            bool end_line = buf[i] == '\n';
            bool last = eof && i + 1 == have;
            if (!end_line && !last) continue;
            uint64_t stop = end_line ? i : i + 1;
            if (!skipping && stop - start >= 7 && mem::mem_eq(buf + stop - 7, "[stack]", 7)) {
                uint64_t a = 0, b = 0;
                bool second = false;
                for (uint64_t k = start; k < stop; k++) {
                    uint8_t ch = buf[k];
                    uint64_t d;
                    if (ch >= '0' && ch <= '9') d = ch - '0';
                    else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
                    else if (ch == '-' && !second) { second = true; continue; }
                    else break;
                    if (second) b = (b << 4) | d;
                    else a = (a << 4) | d;
                }
                lo = a;
                hi = b;
                found = true;
            }
            skipping = false;
            start = i + 1;
        }
        if (found) break;
        // Keep the unfinished line; one longer than the buffer is skipped to its end.
        if (start == 0 && have == CAP) {
            have = 0;
            skipping = true;
        } else {
            for (uint64_t k = start; k < have; k++) buf[k - start] = buf[k];
            have -= start;
        }
    }
    sys::close(int32_t(fd));
    if (!found || hi <= lo) return 0;
    *lo_out = lo;
    return hi;
}

}  // namespace

// ---- Default stubs ------------------------------------------------------------------------------

Result<uint64_t> native_stub(Realm* realm, uint64_t, uint64_t, Args*, uint64_t, const NativeHook*) {
    return throw_type_here(realm, MSG_NATIVE, sizeof(MSG_NATIVE) - 1);
}
uint64_t arity_stub(uint64_t, const ArityHook*) { return 0; }
Result<uint64_t> gen_stub(Realm* realm, uint64_t, val::Env*, const GenHook*) {
    return throw_type_here(realm, MSG_GEN, sizeof(MSG_GEN) - 1);
}
Result<uint64_t> named_stub(Realm* realm, uint64_t, uint8_t* found, const NamedHook*) {
    *found = 0;
    return {STATUS_OK, val::realm_undefined(realm)};
}
uint8_t modul_holer_stub(uint64_t, Realm*, const uint8_t*, uint64_t, Buf*, const ModuleFetchHook*) { return 0; }
Result<uint64_t> modul_versprechen_stub(Realm* realm, uint64_t, uint8_t, const ModulePromiseHook*) {
    return {STATUS_OK, val::realm_undefined(realm)};
}
Result<uint8_t> storage_set_stub(Realm*, JsObj*, uint64_t, uint64_t, uint8_t* handled, const StorageSetHook*) {
    *handled = 0;
    return {STATUS_OK, 0};
}
Result<uint8_t> storage_sync_stub(Realm*, JsObj*, const StorageSyncHook*) { return {STATUS_OK, 1}; }
Result<uint64_t> proxy_stub(Realm* realm, uint32_t, JsObj*, uint64_t, uint64_t, uint64_t, Args*, uint64_t* out,
                            const ProxyHook*) {
    *out = 0;
    return throw_type_here(realm, MSG_PROXY, sizeof(MSG_PROXY) - 1);
}
Result<uint64_t> ta_get_stub(Realm* realm, JsObj*, uint64_t, uint8_t* handled, const TaGetHook*) {
    *handled = 0;
    return {STATUS_OK, val::realm_undefined(realm)};
}
Result<uint8_t> ta_set_stub(Realm*, JsObj*, uint64_t, uint64_t, const TaSetHook*) { return {STATUS_OK, 0}; }
Result<uint8_t> define_desc_stub(Realm* realm, JsObj*, uint64_t, uint64_t, uint8_t, const DefineDescHook*) {
    Result<uint64_t> r = throw_type_here(realm, MSG_DESC, sizeof(MSG_DESC) - 1);
    return {r.status, 0};
}
Result<uint8_t> define_rec_stub(Realm* realm, JsObj*, uint64_t, const PropDesc*, uint8_t, const DefineDescHook*) {
    Result<uint64_t> r = throw_type_here(realm, MSG_DESC, sizeof(MSG_DESC) - 1);
    return {r.status, 0};
}
uint32_t compile_stub(uint64_t, const uint8_t*, uint64_t, uint32_t, const CompileHook*) { return COMPILE_FAILED; }

const NativeHook native_stub_rec{native_stub};
const ArityHook arity_stub_rec{arity_stub};
const GenHook gen_stub_rec{gen_stub};
const NamedHook named_stub_rec{named_stub};
const ModuleFetchHook modul_holer_stub_rec{modul_holer_stub};
const ModulePromiseHook modul_versprechen_stub_rec{modul_versprechen_stub};
const StorageSetHook storage_set_stub_rec{storage_set_stub};
const StorageSyncHook storage_sync_stub_rec{storage_sync_stub};
const ProxyHook proxy_stub_rec{proxy_stub};
const TaGetHook ta_get_stub_rec{ta_get_stub};
const TaSetHook ta_set_stub_rec{ta_set_stub};
const DefineDescHook define_desc_stub_rec{define_desc_stub, define_rec_stub};
const CompileHook compile_stub_rec{compile_stub};

// ---- The context --------------------------------------------------------------------------------

Result<InterpCtx*> ctx_new(InterpCtx* mem) {
    InterpCtx& c = *mem;
    mem::mem_zero(mem, sizeof(InterpCtx));
    c.depth_limit = DEPTH_LIMIT_DEFAULT;
    c.stack_edge = ~uint64_t(0);  // unknown: generated code's check fails over to the executor
    c.native_hook = &native_stub_rec;
    c.arity_hook = &arity_stub_rec;
    c.gen_hook = &gen_stub_rec;
    c.host_native_hook = &native_stub_rec;
    c.named_hook = &named_stub_rec;
    c.module_fetch_hook = &modul_holer_stub_rec;
    c.module_promise_hook = &modul_versprechen_stub_rec;
    c.storage_set_hook = &storage_set_stub_rec;
    c.storage_sync_hook = &storage_sync_stub_rec;
    c.storage_dirty_hook = &storage_sync_stub_rec;
    c.proxy_hook = &proxy_stub_rec;
    c.ta_get_hook = &ta_get_stub_rec;
    c.ta_set_hook = &ta_set_stub_rec;
    c.define_desc_hook = &define_desc_stub_rec;
    c.compile_hook = &compile_stub_rec;
    c.bc_on = 1;
    c.countdown = COUNTDOWN_IDLE;
    c.countdown_set = COUNTDOWN_IDLE;
    void* roots[] = {&c.budget_error, &c.current_native, &c.iter_proto, &c.iter_prop, &c.iter_fn};
    for (uint64_t i = 0; i < sizeof(roots) / sizeof(roots[0]); i++) {
        if (gc::root_add(roots[i]) != STATUS_OK) {
            for (uint64_t k = 0; k < i; k++) gc::root_remove(roots[k]);
            return {STATUS_NO_MEMORY, nullptr};
        }
    }
    return {STATUS_OK, mem};
}

void ctx_drop(InterpCtx& c) {
    gc::root_remove(&c.budget_error);
    gc::root_remove(&c.current_native);
    gc::root_remove(&c.iter_proto);
    gc::root_remove(&c.iter_prop);
    gc::root_remove(&c.iter_fn);
    mem::buf_free(c.eval_text);
}

void ctx_init(InterpCtx& c) {
    c.state = ST_NORMAL;
    c.label = 0;
    c.depth = 0;
    c.depth_limit = DEPTH_LIMIT_DEFAULT;
    c.stack_top = 0;
    c.stack_size = 0;
    c.stack_edge_not = 0;
    c.stack_edge = ~uint64_t(0);
    budget_sync(c);
    c.steps_left = 0;
    c.armed = 0;
    c.deadline_us = 0;
    c.tick = 0;
    c.budget_hit = 0;
    c.budget_error = 0;
    c.eval_depth = 0;
    budget_recount(c);
}

InterpCtx* ctx_of(Realm* realm) { return realm->ctx; }
void ctx_set_max_depth(Realm* realm, uint32_t limit) { ctx_from(realm)->depth_limit = limit; }
void ctx_set_stapel(Realm* realm, uint64_t size) {
    ctx_from(realm)->stack_size = size;
    stapel_kante(*ctx_from(realm));
}
void ctx_stapel_setzen(Realm* realm, uint64_t top, uint64_t size) {
    ctx_from(realm)->stack_top = top;
    ctx_from(realm)->stack_size = size;
    stapel_kante(*ctx_from(realm));
}
void ctx_stapel_hole(Realm* realm, uint64_t* top, uint64_t* size) {
    *top = ctx_from(realm)->stack_top;
    *size = ctx_from(realm)->stack_size;
}
void ctx_set_host(Realm* realm, void* host) { ctx_from(realm)->host = host; }
void* ctx_host(Realm* realm) { return ctx_from(realm)->host; }
void ctx_set_named(Realm* realm, const NamedHook* hook) { ctx_from(realm)->named_hook = hook; }
void ctx_set_storage(Realm* realm, const StorageSetHook* set, const StorageSyncHook* sync,
                     const StorageSyncHook* dirty) {
    InterpCtx* c = ctx_from(realm);
    c->storage_set_hook = set;
    c->storage_sync_hook = sync;
    c->storage_dirty_hook = dirty;
}
void ctx_set_pause(Realm* realm, PauseFn code, uint64_t data) {
    ctx_from(realm)->pause_hook = code;
    ctx_from(realm)->pause_data = data;
}
void ctx_pause_bis(Realm* realm, uint64_t time_us) {
    InterpCtx& c = *ctx_from(realm);
    budget_sync(c);
    c.pause_at_us = time_us;
    budget_recount(c);
}
uint64_t ctx_pausen(Realm* realm) { return ctx_from(realm)->pause_count; }
void ctx_abbruch(Realm* realm, uint8_t flag) {
    InterpCtx& c = *ctx_from(realm);
    budget_sync(c);
    c.stop = flag;
    budget_recount(c);
}
uint32_t ctx_budget_grund(Realm* realm) { return ctx_from(realm)->budget_reason; }
uint8_t ctx_budget_hit(Realm* realm) { return ctx_from(realm)->budget_hit; }
uint64_t ctx_budget_left(Realm* realm) {
    budget_sync(*ctx_from(realm));
    return ctx_from(realm)->steps_left;
}
uint32_t ctx_line(Realm* realm) { return ctx_from(realm)->line; }
uint32_t ctx_throw_line(Realm* realm) { return ctx_from(realm)->throw_line; }
uint32_t ctx_first_line(Realm* realm) { return ctx_from(realm)->first_throw_line; }
void ctx_first_line_clear(Realm* realm) { ctx_from(realm)->first_throw_line = 0; }
uint64_t ctx_throws(Realm* realm) { return ctx_from(realm)->throw_count; }
uint32_t ctx_throw_at(Realm* realm, uint64_t i) { return ctx_from(realm)->throw_lines[i < 7 ? i : 7]; }
void ctx_throws_clear(Realm* realm) {
    InterpCtx* c = ctx_from(realm);
    c->throw_count = 0;
    for (uint32_t& l : c->throw_lines) l = 0;
}
uint64_t ctx_nodes(Realm* realm) { return ctx_from(realm)->node_count; }
uint64_t ctx_calls(Realm* realm) { return ctx_from(realm)->call_count; }
uint64_t current_native(Realm* realm) { return ctx_from(realm)->current_native; }
uint64_t native_arity(Realm* realm, uint64_t native_id) {
    const ArityHook* h = ctx_from(realm)->arity_hook;
    return h->code(native_id, h);
}
Result<uint8_t> storage_sync(Realm* realm, JsObj* obj) {
    const StorageSyncHook* h = ctx_from(realm)->storage_sync_hook;
    return h->code(realm, obj, h);
}
Result<uint64_t> proxy_hook(Realm* realm, uint32_t op, JsObj* proxy, uint64_t key, uint64_t value,
                            uint64_t receiver, Args* args, uint64_t* out) {
    const ProxyHook* h = ctx_from(realm)->proxy_hook;
    return h->code(realm, op, proxy, key, value, receiver, args, out, h);
}
void ctx_set_bigint(Realm* realm, const BigIntOps* ops) { ctx_from(realm)->bigint = ops; }

// ---- Budget and pauses --------------------------------------------------------------------------

uint64_t budget_now_us() { return sys::now_us(); }

// Folds the plain counts since the countdown was last set into steps_left and tick, as step
// counted them in the mode of that time: an armed budget counts both, a pause time alone the
// clock interval, a stop nothing.
void budget_sync(InterpCtx& c) {
    const uint64_t used = c.countdown_set - c.countdown;
    c.countdown_set = c.countdown;
    if (c.stop) return;
    if (c.armed) {
        c.steps_left -= used;
        c.tick += uint32_t(used);
    } else if (c.pause_at_us != 0) {
        c.tick += uint32_t(used);
    }
}

// Sets the countdown to the steps up to the next one that does more than count: the next after a
// stop, else the one that finds the budget spent or reaches the clock interval (a pause time
// alone has no end of budget), else the refill.
void budget_recount(InterpCtx& c) {
    budget_sync(c);
    uint64_t n = COUNTDOWN_IDLE;
    if (c.stop) {
        n = 1;
    } else if (c.armed || c.pause_at_us != 0) {
        const uint64_t every = c.pause_at_us != 0 ? CLOCK_EVERY_PAUSED : CLOCK_EVERY;
        uint64_t plain = c.tick + 1 < every ? every - 1 - c.tick : 0;
        if (c.armed && c.steps_left < plain) plain = c.steps_left;
        n = plain + 1;
    }
    c.countdown = n;
    c.countdown_set = n;
}

Result<uint8_t> ctx_arm_budget(Realm* realm, uint64_t steps, uint64_t ms) {
    InterpCtx& c = *ctx_from(realm);
    Result<uint64_t> e = make_error(realm, ERR_RANGE, MSG_BUDGET, sizeof(MSG_BUDGET) - 1);
    if (!e.ok()) return {e.status, 0};
    budget_sync(c);
    c.budget_error = e.value;
    c.steps_left = steps;
    c.armed = 1;
    c.tick = 0;
    c.budget_hit = 0;
    c.stop = 0;
    c.deadline_us = ms == 0 ? 0 : budget_now_us() + ms * 1000;
    budget_recount(c);
    return {STATUS_OK, 1};
}

namespace {
int budget_halt(Realm* realm, InterpCtx& c, uint32_t reason) {
    budget_sync(c);
    c.budget_reason = reason;
    c.budget_hit = 1;
    c.armed = 0;
    c.stop = 1;
    c.state = ST_THROW;
    budget_recount(c);
    if (c.budget_error != 0) gc::set(realm, &realm->completion, c.budget_error);
    return 0;
}
}  // namespace

namespace {
// Zeroes up to STACK_CLEAR bytes of the native stack below this frame, when the stack has the room
// to spare. A stale word there, a reference a finished call left, would otherwise stay in the
// registers of frames built over it that never write them, through every collection: in a script
// that drops and rebuilds a linked structure, the dropped record it names keeps alive everything
// that record pointed at, and each collection adds what those in turn pointed at when dropped.
// Cleared once after each collection, and again from a step shallower than any since, only the
// part above what was cleared: a word then outlives at most one more collection.
__attribute__((noinline)) void stapel_reste_leeren(InterpCtx& c) {
    const uint64_t pos = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
    if (c.stack_cleared != gc::heap.collections) {
        c.stack_cleared = gc::heap.collections;
        c.stack_cleared_hi = 0;
    }
    if (pos <= c.stack_cleared_hi + 1024) return;
    if (c.stack_size == 0 || pos > c.stack_top || c.stack_top - pos + STACK_CLEAR + STACK_RESERVE > c.stack_size)
        return;
    const uint64_t lo = pos - STACK_CLEAR > c.stack_cleared_hi ? pos - STACK_CLEAR : c.stack_cleared_hi;
    // A block of this frame's own over that memory: the stack pointer passes it first, as the
    // system (and tools that watch the stack) expect of a write below the caller.
    uint8_t* b = static_cast<uint8_t*>(__builtin_alloca(pos - lo));
    const uint64_t from = reinterpret_cast<uint64_t>(b) > lo ? reinterpret_cast<uint64_t>(b) : lo;
    const uint64_t to = reinterpret_cast<uint64_t>(b) + (pos - lo);
    // Sixteen bytes a store, four to a step (the library's fill goes byte by byte here).
    using Wort = uint64_t __attribute__((vector_size(16), aligned(16)));
    auto* w = reinterpret_cast<volatile Wort*>(from);
    auto* const ende = reinterpret_cast<volatile Wort*>(to);
    for (; w + 4 <= ende; w += 4) {
        w[0] = Wort{0, 0};
        w[1] = Wort{0, 0};
        w[2] = Wort{0, 0};
        w[3] = Wort{0, 0};
    }
    for (; w < ende; w++) *w = Wort{0, 0};
    c.stack_cleared_hi = to;
}
}  // namespace

int budget_take(Realm* realm, InterpCtx& c) {
    // The step under way is not one of the plain counts before it.
    c.countdown = 1;
    stapel_reste_leeren(c);
    budget_sync(c);
    if (c.stop) {
        c.budget_reason = BUDGET_STOP_REQUEST;
        c.state = ST_THROW;
        uint64_t e = c.budget_error != 0 ? c.budget_error : val::realm_undefined(realm);
        gc::set(realm, &realm->completion, e);
        return 0;
    }
    if (c.armed) {
        if (c.steps_left == 0) return budget_halt(realm, c, BUDGET_STEPS);
        c.steps_left--;
        c.tick++;
        const uint64_t every = c.pause_at_us != 0 ? CLOCK_EVERY_PAUSED : CLOCK_EVERY;
        const bool clock = c.tick >= every;
        if (clock) c.tick = 0;
        // Counted before the clock read, so that a pause callback finds the countdown current.
        budget_recount(c);
        if (!clock || (c.deadline_us == 0 && c.pause_at_us == 0)) return 1;
        uint64_t now = budget_now_us();
        if (c.pause_at_us != 0 && c.pause_hook != nullptr && now > c.pause_at_us) {
            pause_call(c);
            uint64_t after = budget_now_us();
            if (c.deadline_us != 0 && after > now) c.deadline_us += after - now;
            now = after;
        }
        if (c.deadline_us != 0 && now > c.deadline_us) return budget_halt(realm, c, BUDGET_DEADLINE);
        return 1;
    }
    if (c.pause_at_us != 0) {
        c.tick++;
        const bool clock = c.tick >= CLOCK_EVERY_PAUSED;
        if (clock) c.tick = 0;
        budget_recount(c);
        if (clock && c.pause_hook != nullptr && g_pause_frei && budget_now_us() > c.pause_at_us) pause_call(c);
        return 1;
    }
    budget_recount(c);
    return 1;
}

void ctx_disarm_budget(Realm* realm) {
    InterpCtx& c = *ctx_from(realm);
    budget_sync(c);
    c.armed = 0;
    c.steps_left = 0;
    c.deadline_us = 0;
    c.budget_error = 0;
    c.stop = 0;
    c.budget_reason = BUDGET_NOT_STOPPED;
    budget_recount(c);
}

int budget_stop(Realm* realm, InterpCtx& c) {
    budget_sync(c);
    c.budget_hit = 1;
    c.armed = 0;
    c.stop = 1;
    c.state = ST_THROW;
    budget_recount(c);
    if (c.budget_error != 0) gc::set(realm, &realm->completion, c.budget_error);
    return 0;
}

void interp_free_pause(uint8_t allow) { g_pause_frei = allow; }

void pause_ruf(PauseFn code, uint64_t data) {
    PauseHook rec{code};
    code(data, &rec);
}

void parse_tick(uint64_t ctx_word, const parse::TickHook*) {
    InterpCtx& c = *reinterpret_cast<InterpCtx*>(ctx_word);
    if (c.pause_at_us == 0 || c.pause_hook == nullptr || !g_pause_frei) return;
    if (budget_now_us() > c.pause_at_us) pause_call(c);
}

namespace {
const parse::TickHook parse_tick_rec{parse_tick};
}

void parse_tick_arm(Realm* realm) { parse::parse_tick_set(&parse_tick_rec, reinterpret_cast<uint64_t>(realm->ctx)); }
void parse_tick_disarm() { parse::parse_tick_set(nullptr, 0); }
void* parse_tick_code() { return reinterpret_cast<void*>(&parse_tick); }

// ---- Native stack -------------------------------------------------------------------------------

void stapel_gross_machen() {
    struct rlimit rl;
    if (getrlimit(RLIMIT_STACK, &rl) != 0) return;
    if (rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < STACK_WANT) {
        rlim_t want = STACK_WANT;
        if (rl.rlim_max != RLIM_INFINITY && rl.rlim_max < want) want = rl.rlim_max;
        if (want > rl.rlim_cur) {
            rl.rlim_cur = want;
            (void)setrlimit(RLIMIT_STACK, &rl);  // a refusal leaves the smaller limit, measured below
        }
    }
}

uint64_t stapel_aus_maps() {
    uint64_t lo = 0;
    uint64_t hi = maps_stack_range(&lo);
    return hi > lo ? hi - lo : 0;
}

uint64_t stapel_platz_echt(uint64_t) {
    stapel_gross_machen();
    struct rlimit rl;
    if (getrlimit(RLIMIT_STACK, &rl) == 0) {
        if (rl.rlim_cur == 0) return 0;
        if (rl.rlim_cur == RLIM_INFINITY) return STACK_UNLIMITED_USE;
        uint64_t soft = rl.rlim_cur;
        return soft - soft / 8;
    }
    uint64_t size = stapel_aus_maps();
    return size == 0 ? 0 : size - size / 8;
}

int stapel_knapp_messen(InterpCtx& c) {
    uint64_t pos = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
    if (c.stack_top == 0) {
        // Measure from the real end of the main stack when the check runs on it, so the frames
        // below the first check count as used; elsewhere (another thread) from here.
        uint64_t lo = 0;
        uint64_t hi = maps_stack_range(&lo);
        c.stack_top = (hi != 0 && pos >= lo && pos < hi) ? hi : pos;
        stapel_kante(c);
        return 0;
    }
    if (pos > c.stack_top) return 0;
    uint64_t used = c.stack_top - pos;
    if (c.stack_size == 0) {
        uint64_t size = stapel_platz_echt(c.stack_top);
        c.stack_size = size == 0 ? STACK_FALLBACK : size;
        stapel_kante(c);
    }
    return used + STACK_RESERVE >= c.stack_size ? 1 : 0;
}

// ---- Counters -----------------------------------------------------------------------------------

void zaehl_an(uint8_t flag) { g_zaehl = flag; }
uint8_t zaehl_ist_an() { return g_zaehl; }
uint64_t zaehl_lesen(uint64_t i) { return i < COUNTERS ? g_zaehler[i] : 0; }
uint64_t zaehl_bin_lesen(uint64_t i, uint64_t which) {
    if (i >= COUNTER_BINS) return 0;
    return g_bins[which == 0 ? 0 : 1][i];
}

// ---- Object operations --------------------------------------------------------------------------

Result<gc::GcVec*> own_string_keys_v(Realm* realm, JsObj* obj) {
    if (obj->cls != val::CLS_PROXY) return val::obj_own_string_keys(realm, obj);
    uint64_t out = 0;
    Result<uint64_t> r = proxy_hook(realm, PROXY_OWN_KEYS, obj, 0, val::realm_undefined(realm),
                                    val::realm_undefined(realm), nullptr, &out);
    if (!r.ok()) return {r.status, nullptr};
    Result<gc::GcVec*> v = gc::vec_new(gc::VEC_WORDS);
    if (!v.ok()) return v;
    JsObj* list = val::as_obj(r.value);
    if (list == nullptr || abrupt(realm)) return v;
    uint64_t n = val::array_length(list);
    uint64_t stored = val::elems_len(list);
    if (n > stored) n = stored;  // places past the stored elements are holes
    for (uint64_t i = 0; i < n; i++) {
        JsStr* s = val::as_str(val::elems_get(realm, list, i));
        if (s == nullptr) continue;
        Result<val::Key> k = val::key_for_str(realm, s);
        if (!k.ok()) return {k.status, nullptr};
        if (gc::vec_push(v.value, k.value) != STATUS_OK) return {STATUS_NO_MEMORY, nullptr};
    }
    return v;
}

Result<uint8_t> own_enumerable_v(Realm* realm, JsObj* obj, uint64_t key) {
    if (obj->cls != val::CLS_PROXY) {
        Prop* p = val::obj_get_own(obj, key);
        if (p == nullptr) return {STATUS_OK, 1};
        return {STATUS_OK, uint8_t((p->attrs & val::ATTR_ENUMERABLE) ? 1 : 0)};
    }
    uint64_t out = 0;
    uint64_t undef = val::realm_undefined(realm);
    Result<uint64_t> d = proxy_hook(realm, PROXY_GET_OWN_DESC, obj, key, undef, undef, nullptr, &out);
    if (!d.ok()) return {d.status, 0};
    if (abrupt(realm) || val::is_undefined(d.value)) return {STATUS_OK, 0};
    Result<val::Key> k = val::key_for_name(realm, lex::ID_ENUMERABLE);
    if (!k.ok()) return {k.status, 0};
    Result<uint64_t> e = get_prop(realm, d.value, k.value);
    if (!e.ok()) return {e.status, 0};
    if (abrupt(realm)) return {STATUS_OK, 0};
    return {STATUS_OK, uint8_t(to_boolean(realm, e.value) ? 1 : 0)};
}

int is_constructor(uint64_t v) {
    // A chain of bound functions is followed to its end; the chain is finite because each
    // bound function was made from an existing function.
    for (;;) {
        if (!val::is_callable(v)) return 0;
        JsObj* o = val::as_obj(v);
        if (o->cls == val::CLS_BOUND) {
            v = o->slot_b;
            continue;
        }
        if (o->cls == val::CLS_CLASS) return 1;
        return (o->flags & val::FN_CONSTRUCTOR) ? 1 : 0;
    }
}

}  // namespace interp

/*
 * Runs the interpreter core directly, without parsing any script, and checks budgets and pauses,
 * throws, stack limits, conversions, property access, operators and hooks against expected values.
 * The Interp fixture builds a fresh heap, realm and context for each test, and installs a native
 * hook that leads back to the fixture, so that getters, setters and conversion methods can be C++
 * cases chosen by number. An engine failure comes back as a Result status, while a script throw
 * leaves the status at STATUS_OK and sits in ctx.state and realm->completion. A test that expects
 * a throw therefore ignores the returned placeholder and calls caught(), which also clears the
 * state for the next check. Hooks are structs that start with a function pointer and are handed
 * back to that function, so the fakes append their own data behind it.
 */
#include "js/interp/interp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "js/front/ast.h"
#include "js/front/lex.h"

namespace {

using interp::InterpCtx;
using val::JsObj;
using val::Key;
using val::Value;

// The conversions return a double as its raw 64 bits inside a uint64_t result, and this turns them
// back. Copying the bytes avoids a numeric conversion and keeps NaN and the sign of zero intact.
double f64(uint64_t bits) {
    double d;
    memcpy(&d, &bits, 8);
    return d;
}
// Inverse of f64, used where two doubles have to match in every bit.
uint64_t bits_of(double d) {
    uint64_t b;
    memcpy(&b, &d, 8);
    return b;
}

// Native functions the tests install as getters, setters, valueOf and toString.
enum NativeId : uint64_t {
    N_DOUBLE_X = 1,     // this.x * 2
    N_SET_SEEN = 2,     // this.seen = args[0]
    N_FORTY_TWO = 3,    // 42, logged as 'v'
    N_STR = 4,          // "str", logged as 's'
    N_NEW_OBJECT = 5,   // a fresh object, logged as 'o'
    N_THROW = 6,        // throws TypeError "boom"
    N_THIS = 7,         // this
    N_TRUTHY = 8,       // the string "yes"
    N_FIVE_Y = 9,       // 5, logged as 'y'
};

// Declared ahead because TestHook points to the fixture while the fixture holds a TestHook by
// value.
class Interp;

// The context gets this struct cast to a NativeHook, and native_call casts it back to reach the
// fixture. The function pointer has to stay the first member, since the interpreter reads the
// struct as its own hook type.
struct TestHook {
    interp::NativeFn code;
    Interp* fixture;
};

class Interp : public ::testing::Test {
protected:
    // The order matters: the heap comes before any allocation, the realm before whatever is
    // attached to it, and the context before the prototypes and symbols are made. A failed ASSERT
    // ends SetUp, and the test body is then not run.
    void SetUp() override {
        ASSERT_EQ(gc::heap_init(nullptr), STATUS_OK);
        // The fixture lives on the C++ heap, which the collector does not scan.
        ASSERT_EQ(gc::root_add(&realm), STATUS_OK);
        // The root for this member was registered while it was still null, so the realm is
        // reachable from the moment the pointer is stored in the next lines.
        Result<val::Realm*> r = val::realm_new();
        ASSERT_TRUE(r.ok());
        realm = r.value;
        lex::names_init(names);
        ast::ast_new(store);
        ast::ast_init(store);
        val::realm_set_ast(realm, &store, &names);
        ASSERT_TRUE(interp::ctx_new(&ctx).ok());
        val::realm_set_ctx(realm, &ctx);
        // The hook is a member, so it lives as long as the context that keeps its address.
        hook.code = &native_call;
        hook.fixture = this;
        ctx.native_hook = reinterpret_cast<const interp::NativeHook*>(&hook);
        // Object.prototype and the error prototypes.
        val::realm_set_proto(realm, val::PROTO_OBJECT, object_with_proto(nullptr));
        // PROTO_OBJECT was filled just before with an object that has a null prototype and so ends
        // the chain. The slots here get distinct plain objects, which lets the tests tell the
        // error kinds apart by comparing prototype pointers.
        for (uint64_t slot : {val::PROTO_ERROR, val::PROTO_TYPE_ERROR, val::PROTO_RANGE_ERROR,
                              val::PROTO_SYNTAX_ERROR, val::PROTO_REFERENCE_ERROR, val::PROTO_EVAL_ERROR,
                              val::PROTO_URI_ERROR, val::PROTO_ARRAY, val::PROTO_STRING, val::PROTO_NUMBER})
            val::realm_set_proto(realm, slot, object());
        // Creates the symbols that tests fetch with realm_well_known, such as WK_TO_PRIMITIVE and
        // WK_HAS_INSTANCE.
        ASSERT_EQ(val::realm_well_known_init(realm), STATUS_OK);
    }
    // The root is the address of a member of this fixture, which is destroyed after the test, so
    // it has to leave the collector's list here.
    void TearDown() override {
        interp::ctx_drop(ctx);
        gc::root_remove(&realm);
        lex::names_free(names);
        ast::ast_free(store);
    }

    // Serves each function object made by native(): the interpreter passes the object's native_id,
    // and the switch picks the behaviour. It is static because the hook stores a plain function
    // pointer, so the fixture comes in through self. Cases that write to the log let a test prove
    // which methods ran and in which order.
    static Result<uint64_t> native_call(val::Realm* realm, uint64_t id, uint64_t this_v, interp::Args* args,
                                        uint64_t, const interp::NativeHook* self) {
        Interp* t = reinterpret_cast<const TestHook*>(self)->fixture;
        switch (id) {
            // Reads x from this_v, the receiver of the original read, not from the object that
            // holds the getter. With x = 21 on the receiver and the getter two prototypes up, the
            // answer is 42.
            case N_DOUBLE_X: {
                Result<uint64_t> x = interp::get_prop(realm, this_v, t->key("x"));
                return interp::binary_op(realm, interp::OP_MUL, x.value, val::smi_new(2));
            }
            // Writes with the throw flag set and passes the status on. The setter's own value is
            // undefined.
            case N_SET_SEEN: {
                Result<uint8_t> r = interp::set_prop(realm, this_v, t->key("seen"), interp::args_at(realm, args, 0), 1);
                return {r.status, val::realm_undefined(realm)};
            }
            case N_FORTY_TWO: t->log += 'v'; return {STATUS_OK, val::smi_new(42)};
            case N_STR: t->log += 's'; return {STATUS_OK, t->s("str")};
            case N_NEW_OBJECT: t->log += 'o'; return {STATUS_OK, val::as_value(t->object())};
            // The last argument is the length of the text. The throw becomes pending in the
            // context, and the result still has status STATUS_OK.
            case N_THROW: return interp::throw_type_here(realm, "boom", 4);
            case N_THIS: return {STATUS_OK, this_v};
            case N_TRUTHY: return {STATUS_OK, t->s("yes")};
            case N_FIVE_Y: t->log += 'y'; return {STATUS_OK, val::smi_new(5)};
            default: return {STATUS_OK, val::realm_undefined(realm)};
        }
    }

    // Takes ASCII text only. Texts with other code units are built through a CpBuf, as the white
    // space test does.
    Value s(const char* text) {
        Result<val::JsStr*> r = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(text), strlen(text));
        EXPECT_TRUE(r.ok());
        return val::as_value(r.value);
    }
    // Reads one code unit at a time and writes '?' for each unit above 127, so a failed comparison
    // stays printable.
    static std::string text(Value v) {
        std::string out;
        for (uint64_t i = 0; i < val::str_len(v); i++) {
            uint32_t u = val::str_at(v, i);
            out.push_back(u < 128 ? char(u) : '?');
        }
        return out;
    }
    // Goes through the string form of the name, and a decimal text such as "3" also addresses the
    // array element 3.
    Key key(const char* text) {
        Result<Key> k = val::key_for_str(realm, val::as_str(s(text)));
        EXPECT_TRUE(k.ok());
        return k.value;
    }
    // Passing nullptr gives an object whose prototype chain is empty, so no inherited property can
    // interfere.
    JsObj* object_with_proto(JsObj* proto) {
        Result<JsObj*> r = val::obj_new_proto(realm, proto);
        EXPECT_TRUE(r.ok());
        return r.value;
    }
    JsObj* object() {
        Result<JsObj*> r = val::obj_new(realm);
        EXPECT_TRUE(r.ok());
        return r.value;
    }
    // Makes a function object by hand: a bare object is turned into class CLS_NATIVE and gets the
    // id that native_call switches on. It has no "name" or "prototype" property until a test adds
    // one, and it is no constructor until a test sets FN_CONSTRUCTOR.
    Value native(uint64_t id) {
        JsObj* f = object_with_proto(nullptr);
        f->cls = val::CLS_NATIVE;
        val::full(f)->native_id = id;
        f->flags = 3;
        return val::as_value(f);
    }
    Value num(double d) {
        Result<Value> r = val::realm_num(realm, d);
        EXPECT_TRUE(r.ok());
        return r.value;
    }
    Value undef() const { return val::realm_undefined(realm); }
    Value null() const { return val::realm_null(realm); }
    Value boolean(bool b) const { return val::realm_bool(realm, b); }
    // Defines the property instead of assigning it, so an inherited setter or read-only property
    // has no say. The default 7 makes an ordinary property, 0 makes one that can be neither
    // written nor deleted, and 5 leaves out the bit that makes it enumerable. A failed ASSERT here
    // leaves only this helper, not the calling test.
    void put(JsObj* o, const char* name, Value v, uint64_t attrs = 7) {
        ASSERT_EQ(interp::define_value(realm, o, key(name), v, attrs), STATUS_OK);
    }
    // Checks only the status. If a getter throws, the result is undefined and the throw waits for
    // caught().
    Value get(Value o, const char* name) {
        Result<uint64_t> r = interp::get_prop(realm, o, key(name));
        EXPECT_TRUE(r.ok());
        return r.value;
    }
    // The message of the pending throw, and the throw cleared.
    std::string caught() {
        // Expecting ST_THROW makes each use of this helper a check that a throw is really pending.
        // The completion value stays in place after the state is reset. The message is looked up
        // as an own property, so no getter runs, and an inherited message gives "(no message)".
        EXPECT_EQ(ctx.state, interp::ST_THROW);
        ctx.state = interp::ST_NORMAL;
        Value e = realm->completion;
        JsObj* o = val::as_obj(e);
        if (o == nullptr) return "(not an object)";
        val::Prop* p = val::obj_get_own(o, key("message"));
        return p != nullptr ? text(p->value) : "(no message)";
    }
    // The error kind's prototype of the pending throw.
    JsObj* caught_proto() { return val::as_obj(realm->completion) ? val::as_obj(realm->completion)->proto : nullptr; }
    // The payload of to_number is the bits of a double, not a Value. After a throw it is a
    // placeholder, so a caller that expects one ignores the number.
    double to_num(Value v) {
        Result<uint64_t> r = interp::to_number(realm, v);
        EXPECT_TRUE(r.ok());
        return f64(r.value);
    }
    // Returns an empty text when the conversion threw, as for a symbol, and the throw stays
    // pending.
    std::string to_str(Value v) {
        Result<uint64_t> r = interp::to_string(realm, v);
        EXPECT_TRUE(r.ok());
        return text(r.value);
    }
    // A throw does not fail the status check here. Tests of errors drop the returned value and ask
    // caught() for the message.
    Value op(uint32_t code, Value a, Value b) {
        Result<uint64_t> r = interp::binary_op(realm, code, a, b);
        EXPECT_TRUE(r.ok());
        return r.value;
    }

    // The address of this member is the collector's root, so the pointer has to be kept here and
    // not only in a local variable.
    val::Realm* realm = nullptr;
    JsNames names{};
    AstStore store{};
    InterpCtx ctx{};
    TestHook hook{};
    // One letter per logged native call, in call order. Tests clear it before the part they
    // measure.
    std::string log;
};

// Plain == would accept -0 for +0, and the sign of zero is part of many results below. NaN has
// more than one bit pattern, so tables that expect NaN test it with isnan instead.
bool same_bits(double a, double b) { return bits_of(a) == bits_of(b); }

// ---- Context, budget and pauses -----------------------------------------------------------------

TEST_F(Interp, NewContextHasDefaultsAndStubsThatThrowClearTypeErrors) {
    // A context of its own, because SetUp has already replaced the native hook of the fixture's
    // context.
    InterpCtx c{};
    ASSERT_TRUE(interp::ctx_new(&c).ok());
    EXPECT_EQ(c.depth_limit, 4000u);
    EXPECT_EQ(c.bc_on, 1);
    // Hooks come in two sorts: some start with a stub record, so there is always a function to
    // call, while the pause hook and the BigInt table start as null and are optional.
    EXPECT_EQ(c.native_hook, &interp::native_stub_rec);
    EXPECT_EQ(c.storage_dirty_hook, &interp::storage_sync_stub_rec);
    EXPECT_EQ(c.pause_hook, nullptr);
    EXPECT_EQ(c.bigint, nullptr);
    interp::ctx_drop(c);

    // The stubs of the Proxy and the descriptor slots throw with their stored texts.
    JsObj* proxy = object();
    // Changing the class is enough to send the read to the proxy hook.
    proxy->cls = val::CLS_PROXY;
    Result<uint64_t> r = interp::get_prop(realm, val::as_value(proxy), key("a"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(caught(), "no proxy support installed here");
    // Puts the stub back into the fixture's context for the rest of this test. The id 99 does not
    // matter, since the stub throws before any id is looked at.
    ctx.native_hook = &interp::native_stub_rec;
    r = interp::call_function(realm, native(99), undef(), nullptr);
    EXPECT_EQ(caught(), "no native table installed yet");
    // Shows the calling convention of the hooks: the function is taken from the record, and the
    // record itself goes in as the last argument.
    Result<uint8_t> d = ctx.define_desc_hook->code(realm, proxy, key("a"), undef(), 1, ctx.define_desc_hook);
    EXPECT_EQ(d.value, 0);
    EXPECT_EQ(caught(), "no descriptor support installed");
}

// A step that finds no budget left answers 0 and throws. The exhausted budget then acts as a
// standing stop request, so the reason changes from BUDGET_STEPS on the first refusal to
// BUDGET_STOP_REQUEST on the second, while the same error object is thrown both times.
TEST_F(Interp, BudgetOfZeroStepsStopsAtOnceAndKeepsStoppingAfterACatch) {
    // The arguments are the number of steps and the time limit in milliseconds. A limit of 0 means
    // no deadline, and deadline_us then stays 0.
    ASSERT_TRUE(interp::ctx_arm_budget(realm, 0, 0).ok());
    EXPECT_EQ(ctx.deadline_us, 0u);
    // The error object exists as soon as the budget is armed. Keeping it here lets the test
    // compare identity, not just the message.
    Value err = ctx.budget_error;
    EXPECT_EQ(interp::step(realm, ctx), 0);
    EXPECT_EQ(interp::ctx_budget_grund(realm), interp::BUDGET_STEPS);
    EXPECT_EQ(interp::ctx_budget_hit(realm), 1);
    EXPECT_EQ(realm->completion, err);
    EXPECT_EQ(caught_proto(), val::realm_proto(realm, val::PROTO_RANGE_ERROR));
    EXPECT_EQ(caught(), "the script ran past the budget it was given");
    // A script that caught the error cannot go on: every later check throws it again.
    EXPECT_EQ(interp::step(realm, ctx), 0);
    EXPECT_EQ(interp::ctx_budget_grund(realm), interp::BUDGET_STOP_REQUEST);
    EXPECT_EQ(realm->completion, err);
    // Clears the pending throw by hand, because this second one is not read through caught().
    ctx.state = 0;
    interp::ctx_disarm_budget(realm);
    EXPECT_EQ(interp::step(realm, ctx), 1);
    EXPECT_EQ(interp::ctx_budget_hit(realm), 1);  // left for the host to read
}

// The steps are counted down and the refusal comes on the step after the last one: ten steps
// succeed, the count is then 0, and the eleventh call answers 0.
TEST_F(Interp, BudgetCountsStepsAndThenTheDeadline) {
    ASSERT_TRUE(interp::ctx_arm_budget(realm, 10, 0).ok());
    for (int i = 0; i < 10; i++) ASSERT_EQ(interp::step(realm, ctx), 1);
    EXPECT_EQ(interp::ctx_budget_left(realm), 0u);
    EXPECT_EQ(interp::step(realm, ctx), 0);
    EXPECT_EQ(caught(), "the script ran past the budget it was given");
    interp::ctx_disarm_budget(realm);

    // The step count is the largest possible, so only the 2 ms deadline can end the loop.
    ASSERT_TRUE(interp::ctx_arm_budget(realm, ~0ull, 2).ok());
    uint64_t start = interp::budget_now_us();
    // The bound of four billion in the loop keeps the test from running forever if the deadline is
    // never noticed. The reason check after it would then fail.
    uint64_t steps = 0;
    while (interp::step(realm, ctx) == 1 && steps < 4000000000ull) steps++;
    EXPECT_EQ(interp::ctx_budget_grund(realm), interp::BUDGET_DEADLINE);
    EXPECT_GE(interp::budget_now_us() - start, 2000u);
    EXPECT_EQ(caught(), "the script ran past the budget it was given");
    interp::ctx_disarm_budget(realm);
}

// Stack words below the caller: a finished call's frame, planted and then read back in place.
constexpr uint64_t PLANT_WORDS = 4096;  // 32 KiB
// The pattern that marks a word as untouched. The reader counts the words that still equal it.
constexpr uint64_t PLANTED = 0x7ffe12345670;
// It must not be inlined: its array has to lie in a frame below the caller that is dead once it
// returns. The writes are volatile, otherwise the compiler could drop stores to an array nobody
// reads. The address goes back as a number for planted_left to read later.
__attribute__((noinline)) uint64_t plant_stack() {
    volatile uint64_t words[PLANT_WORDS];
    for (uint64_t i = 0; i < PLANT_WORDS; i++) words[i] = PLANTED;
    return reinterpret_cast<uint64_t>(&words[0]);
}
// The planted words left in the lower three quarters of the block (the calls that read it take
// the top of it for their own frames).
__attribute__((noinline, no_sanitize("address"))) uint64_t planted_left(uint64_t at) {
    // Reads memory of a finished frame, which AddressSanitizer would report, hence the attribute
    // on the function. Index 0 is the lowest address and so the part furthest from the caller,
    // which the frames of later calls reach last.
    uint64_t n = 0;
    for (uint64_t i = 0; i < PLANT_WORDS / 4 * 3; i++) n += reinterpret_cast<const volatile uint64_t*>(at)[i] == PLANTED;
    return n;
}

// Old pointers left in dead stack words could otherwise be seen by a later look at the stack. The
// test plants a known pattern below itself, takes a step, and counts what is left of the pattern.
TEST_F(Interp, BudgetStepClearsTheDeadStackBelowItOnceAfterEachCollection) {
    const uint64_t here = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
    // Gives the context a stack that begins 4 KiB above this frame and is 4 MiB long, so there is
    // ample room below for the cleared part.
    interp::ctx_stapel_setzen(realm, here + 4096, 4ull << 20);
    ASSERT_TRUE(interp::ctx_arm_budget(realm, 1000000, 0).ok());
    struct Case {
        bool collect;
        bool cleared;
    };
    // The first step after a collection clears; the next ones from no shallower a frame leave
    // the stack alone until the next collection.
    const Case cases[] = {{true, true}, {false, false}, {false, false}, {true, true}};
    for (const Case& k : cases) {
        // The block is planted afresh in each round, since an earlier round may have wiped it.
        const uint64_t at = plant_stack();
        // Makes sure that all 3072 words of the counted part are intact before the step. Without
        // this, words overwritten by other calls could pass for a clearing.
        ASSERT_EQ(planted_left(at), PLANT_WORDS / 4 * 3);
        if (k.collect) gc::collect();
        ASSERT_EQ(interp::budget_take(realm, ctx), 1);
        // Compares "nothing left" with the expected flag, so a block that is only partly wiped
        // counts as not cleared.
        EXPECT_EQ(planted_left(at) == 0, k.cleared) << k.collect;
    }
    // A stack that leaves no room for the cleared part is not touched.
    interp::ctx_stapel_setzen(realm, here + 4096, 128 * 1024);
    const uint64_t at = plant_stack();
    gc::collect();
    ASSERT_EQ(interp::budget_take(realm, ctx), 1);
    EXPECT_EQ(planted_left(at), PLANT_WORDS / 4 * 3);
    interp::ctx_disarm_budget(realm);
}

// The pause hook carries one integer of user data, so the address of this struct travels through
// it and the callback casts it back.
struct PauseProbe {
    InterpCtx* ctx;
    uint64_t sleep_us;
    uint64_t calls;
};

void pause_probe(uint64_t data, const interp::PauseHook* self) {
    PauseProbe* p = reinterpret_cast<PauseProbe*>(data);
    // The callback receives the record it was installed in, with its own address in the code
    // field.
    EXPECT_EQ(self->code, &pause_probe);
    p->calls++;
    if (p->sleep_us) usleep(useconds_t(p->sleep_us));
    p->ctx->pause_at_us = 0;  // one pause only
}

TEST_F(Interp, PauseTimeDoesNotCountAgainstTheDeadline) {
    // The pause sleeps for 50 ms, against a deadline of 1000 ms armed below, so the deadline does
    // not run out while the pause is measured.
    PauseProbe probe{&ctx, 50000, 0};
    interp::ctx_set_pause(realm, &pause_probe, reinterpret_cast<uint64_t>(&probe));
    ASSERT_TRUE(interp::ctx_arm_budget(realm, 1000000, 1000).ok());
    // Saved before the pause. The time spent in the callback has to be added to the deadline,
    // which is therefore expected to move by at least 50000 microseconds.
    uint64_t deadline = ctx.deadline_us;
    interp::ctx_pause_bis(realm, 1);  // due at once
    // The clock is not read on each step. 256 steps are one full interval while a pause time is
    // set, so exactly one check falls into this loop.
    for (int i = 0; i < 256; i++) ASSERT_EQ(interp::step(realm, ctx), 1);
    EXPECT_EQ(probe.calls, 1u);
    EXPECT_EQ(interp::ctx_pausen(realm), 1u);
    EXPECT_GE(ctx.deadline_us - deadline, 50000u);
    interp::ctx_disarm_budget(realm);

    // Without a budget the pause check runs every 256 steps and obeys the suppression.
    probe.sleep_us = 0;
    // The callback set the pause time to 0, so it has to be set again before another pause can
    // become due.
    interp::ctx_pause_bis(realm, 1);
    // This switch takes no realm or context, so it is not tied to this fixture. It has to be
    // turned on again below, or other tests would find their pauses suppressed.
    interp::interp_free_pause(0);
    // Covers two check intervals. The pause is due at both, and the callback still must not run.
    for (int i = 0; i < 512; i++) interp::step(realm, ctx);
    EXPECT_EQ(probe.calls, 1u);
    interp::interp_free_pause(1);
    // The pause time is still the one set before the suppression, so the first interval after it
    // makes the pause.
    for (int i = 0; i < 256; i++) interp::step(realm, ctx);
    EXPECT_EQ(probe.calls, 2u);
    // The parser's tick makes a due pause too.
    interp::ctx_pause_bis(realm, 1);
    interp::parse_tick(reinterpret_cast<uint64_t>(&ctx), nullptr);
    EXPECT_EQ(probe.calls, 3u);
}

// The budget as one step at a time would keep it: the count, the clock interval shared by a budget
// and a pause time, and a stop. Pauses here are always due (pause time 1) and there is no deadline.
struct BudgetModel {
    // A stop stays in force until it is cleared, or a budget is armed or disarmed. The frei flag
    // counts only while no budget is armed, as model_step shows.
    bool armed = false, stop = false, pause = false, frei = true;
    // tick counts the steps since the last look at the clock, and calls counts the expected runs
    // of the pause callback.
    uint64_t left = 0, tick = 0, calls = 0;
    uint32_t reason = interp::BUDGET_NOT_STOPPED;
};

enum BudgetOp : uint8_t { B_STEPS, B_ARM, B_DISARM, B_PAUSE, B_STOP, B_FREI, B_HOOK };
// What the pause callback does, once: nothing, arm a budget of arg steps, stop, or end the pauses.
enum HookAct : uint8_t { H_NONE, H_ARM, H_STOP, H_NO_PAUSE };

// The action is used up by the first pause after it was set. The real context and the model are
// both reachable from here, so the callback can change the two in the same way.
struct BudgetHook {
    val::Realm* realm;
    BudgetModel* model;
    HookAct act;
    uint64_t arg;
    uint64_t calls;
};

// Does one action to the real context and to the model. The action is cleared first, so that later
// pauses only count.
void hook_act(BudgetHook& h) {
    const HookAct act = h.act;
    h.act = H_NONE;
    BudgetModel& m = *h.model;
    if (act == H_ARM) {
        EXPECT_TRUE(interp::ctx_arm_budget(h.realm, h.arg, 0).ok());
        // The same fields change as for B_ARM in the test: arming lifts a stop and starts a new
        // clock interval.
        m.armed = true, m.stop = false, m.left = h.arg, m.tick = 0;
    } else if (act == H_STOP) {
        interp::ctx_abbruch(h.realm, 1);
        m.stop = true;
    } else if (act == H_NO_PAUSE) {
        interp::ctx_pause_bis(h.realm, 0);
        m.pause = false;
    }
}

// Called from inside interp::step. The model has finished its own step by then, so changes made
// here hold from the next step on in both.
void budget_hook(uint64_t data, const interp::PauseHook*) {
    BudgetHook& h = *reinterpret_cast<BudgetHook*>(data);
    h.calls++;
    hook_act(h);
}

// Answers 1 if the step may run and 0 if it is refused. A budget of 1 gives 1 on the first step, 0
// with BUDGET_STEPS on the second, and 0 with BUDGET_STOP_REQUEST from the third on.
int model_step(BudgetModel& m) {
    if (m.armed || m.stop) {
        // The stop is looked at before the count, so a stop request wins even when no steps are
        // left.
        if (m.stop) {
            m.reason = interp::BUDGET_STOP_REQUEST;
            return 0;
        }
        if (m.left == 0) {
            m.reason = interp::BUDGET_STEPS;
            // The budget ends and a stop takes its place, which is why a script that catches the
            // error is refused again at its next step.
            m.armed = false, m.stop = true;
            return 0;
        }
        m.left--;
        // With a pause time set the clock interval is shorter. The count may already be past it
        // when the pause time is set mid-run, and the next step then looks at the clock at once:
        // after 1000 steps without a pause time, step 1001 makes the pause.
        if (++m.tick < (m.pause ? interp::CLOCK_EVERY_PAUSED : interp::CLOCK_EVERY)) return 1;
        m.tick = 0;
        // While a budget is armed the suppression flag is not consulted. It matters only in the
        // branch without a budget below.
        if (m.pause) m.calls++;
        return 1;
    }
    // Without a budget and without a pause time the tick does not move, so idle steps leave
    // nothing behind for a budget armed later.
    if (m.pause && ++m.tick >= interp::CLOCK_EVERY_PAUSED) {
        // The interval starts again even when the pause is suppressed. After 600 suppressed steps,
        // 88 steps of the current interval of 256 are used, and with pauses allowed again the
        // callback runs 168 steps later.
        m.tick = 0;
        if (m.frei) m.calls++;
    }
    return 1;
}

// Every step answers as the model does, with the same steps left, stop reason and pauses made:
// arming and disarming mid-run, pause times set and cleared mid-interval, stops set and cleared,
// a pause callback that re-arms, stops or ends the pauses, budgets of 0 and 1 and counts at the
// clock intervals.
TEST_F(Interp, BudgetStepsAnswerAsOneStepAtATimeWould) {
    // The argument is a step count for B_STEPS and B_ARM, an on or off value for the switches, and
    // the budget size for a B_HOOK that re-arms.
    struct Op {
        BudgetOp op;
        uint64_t arg;
        HookAct act = H_NONE;
    };
    struct Case {
        const char* what;
        std::vector<Op> ops;
    };
    // In the row "callback re-arms", step 256 runs the callback, which arms 300 new steps. These
    // last up to step 556, step 557 is refused for want of steps, and the rest up to 700 are
    // refused as stopped.
    const Case cases[] = {
        {"budget of 1", {{B_ARM, 1}, {B_STEPS, 3}}},
        {"budget of 0", {{B_ARM, 0}, {B_STEPS, 2}}},
        {"counts at the clock interval", {{B_ARM, 4096}, {B_STEPS, 4098}, {B_ARM, 8193}, {B_STEPS, 8195}}},
        {"one short of the interval", {{B_ARM, 4095}, {B_STEPS, 4097}, {B_ARM, 12287}, {B_STEPS, 12290}}},
        {"re-armed mid-run", {{B_ARM, 5000}, {B_STEPS, 3000}, {B_ARM, 100}, {B_STEPS, 102}}},
        {"armed after idle steps", {{B_STEPS, 10000}, {B_ARM, 10}, {B_STEPS, 12}}},
        {"pause time set past its interval",
         {{B_ARM, 100000}, {B_STEPS, 1000}, {B_PAUSE, 1}, {B_STEPS, 600}, {B_PAUSE, 0}, {B_STEPS, 5000}}},
        {"pause time alone, then armed mid-interval",
         {{B_PAUSE, 1}, {B_STEPS, 300}, {B_ARM, 500}, {B_STEPS, 502}, {B_DISARM, 0}, {B_STEPS, 600}}},
        {"suppressed pauses", {{B_PAUSE, 1}, {B_FREI, 0}, {B_STEPS, 600}, {B_FREI, 1}, {B_STEPS, 300}}},
        {"callback re-arms", {{B_ARM, 100000}, {B_PAUSE, 1}, {B_HOOK, 300, H_ARM}, {B_STEPS, 700}}},
        {"callback re-arms with no budget", {{B_PAUSE, 1}, {B_HOOK, 1, H_ARM}, {B_STEPS, 260}}},
        {"callback stops", {{B_ARM, 100000}, {B_PAUSE, 1}, {B_HOOK, 0, H_STOP}, {B_STEPS, 300}}},
        {"callback stops with no budget", {{B_PAUSE, 1}, {B_HOOK, 0, H_STOP}, {B_STEPS, 300}}},
        {"callback ends the pauses", {{B_ARM, 100000}, {B_PAUSE, 1}, {B_HOOK, 0, H_NO_PAUSE}, {B_STEPS, 5000}}},
        {"stop set and cleared", {{B_ARM, 1000}, {B_STEPS, 10}, {B_STOP, 1}, {B_STEPS, 2}, {B_STOP, 0}, {B_STEPS, 10}}},
        {"stop with no budget", {{B_STEPS, 5}, {B_STOP, 1}, {B_STEPS, 2}, {B_STOP, 0}, {B_STEPS, 5}}},
    };
    for (const Case& c : cases) {
        BudgetModel m;
        BudgetHook h{realm, &m, H_NONE, 0, 0};
        // All cases share one context, so the budget, pause time, suppression, tick and throw
        // state are brought to the values of a fresh BudgetModel before each case.
        interp::ctx_disarm_budget(realm);
        interp::ctx_pause_bis(realm, 0);
        interp::ctx_set_pause(realm, &budget_hook, reinterpret_cast<uint64_t>(&h));
        interp::interp_free_pause(1);
        ctx.tick = 0;
        ctx.state = interp::ST_NORMAL;
        // Counts steps across all operations of a case, so a failure message names the exact step.
        uint64_t n = 0;
        for (const Op& op : c.ops) {
            switch (op.op) {
                case B_STEPS:
                    for (uint64_t i = 0; i < op.arg; i++, n++) {
                        // The callback, inside the step, acts on the model too once its step is done.
                        const int want = model_step(m);
                        ASSERT_EQ(interp::step(realm, ctx), want) << c.what << " step " << n;
                        // Comparing after each single step, and not only at the end, catches a
                        // pause that comes one step early or late.
                        ASSERT_EQ(h.calls, m.calls) << c.what << " step " << n;
                        ASSERT_EQ(interp::ctx_budget_grund(realm), m.reason) << c.what << " step " << n;
                        ASSERT_EQ(interp::ctx_budget_left(realm), m.left) << c.what << " step " << n;
                        // A refused step leaves a throw pending. It is cleared so that the next
                        // step starts from the normal state, as after a script's catch.
                        ctx.state = interp::ST_NORMAL;
                    }
                    break;
                case B_ARM:
                    ASSERT_TRUE(interp::ctx_arm_budget(realm, op.arg, 0).ok());
                    // The stop reason is left alone: arming keeps the last reason readable until a
                    // new refusal or a disarm changes it.
                    m.armed = true, m.stop = false, m.left = op.arg, m.tick = 0;
                    break;
                case B_DISARM:
                    interp::ctx_disarm_budget(realm);
                    // Disarming also resets the reason, unlike ctx_budget_hit, which an earlier
                    // test finds still set after a disarm.
                    m.armed = false, m.stop = false, m.left = 0, m.reason = interp::BUDGET_NOT_STOPPED;
                    break;
                case B_PAUSE:
                    interp::ctx_pause_bis(realm, op.arg);
                    m.pause = op.arg != 0;
                    break;
                case B_STOP:
                    interp::ctx_abbruch(realm, uint8_t(op.arg));
                    m.stop = op.arg != 0;
                    break;
                case B_FREI:
                    interp::interp_free_pause(uint8_t(op.arg));
                    m.frei = op.arg != 0;
                    break;
                case B_HOOK:
                    // Only prepares the action. It takes effect when a later B_STEPS reaches a
                    // pause.
                    h.act = op.act;
                    h.arg = op.arg;
                    break;
            }
        }
    }
    // Ends with no budget, no pause time and pauses allowed. The last of these is not held in the
    // fixture's context.
    interp::ctx_disarm_budget(realm);
    interp::ctx_pause_bis(realm, 0);
    interp::interp_free_pause(1);
}

TEST_F(Interp, ThrowBookkeepingKeepsTheFirstEightLines) {
    for (uint32_t i = 1; i <= 10; i++) {
        ctx.line = 100 + i;
        interp::throw_value(realm, val::smi_new(i));
        if (i == 3) {
            // A throw during the unwinding of another changes no bookkeeping.
            ctx.line = 999;
            interp::throw_value(realm, val::smi_new(77));
            EXPECT_EQ(realm->completion, val::smi_new(77));
        }
        // Marks the throw as handled, so the next round counts as a new one.
        ctx.state = 0;
    }
    EXPECT_EQ(interp::ctx_throws(realm), 10u);
    EXPECT_EQ(interp::ctx_first_line(realm), 101u);
    EXPECT_EQ(interp::ctx_throw_line(realm), 110u);
    for (uint64_t i = 0; i < 8; i++) EXPECT_EQ(interp::ctx_throw_at(realm, i), 101 + i);
    // An index past the stored lines answers the last stored one, here 108.
    EXPECT_EQ(interp::ctx_throw_at(realm, 9), 108u);
    interp::ctx_throws_clear(realm);
    EXPECT_EQ(interp::ctx_throws(realm), 0u);
    EXPECT_EQ(interp::ctx_throw_at(realm, 0), 0u);
    // Clearing resets the count and the list, while the line of the very first throw stays
    // readable.
    EXPECT_EQ(interp::ctx_first_line(realm), 101u);
}

// ---- Native stack -------------------------------------------------------------------------------

// Recurses with a 4 KiB frame until the check reports a short stack; answers the depth reached.
__attribute__((noinline)) uint64_t dive(InterpCtx& c, uint64_t depth) {
    // Volatile, so the compiler has to keep the 4 KiB in each frame.
    volatile char frame[4096];
    frame[0] = char(depth);
    // The depth bound ends the recursion if the check never reports a short stack. The caller then
    // sees a depth that is too large.
    if (interp::stapel_knapp(c) || depth > 1000000) return depth;
    uint64_t d = dive(c, depth + 1);
    // Adds zero, but the read after the call keeps the frame alive and prevents the compiler from
    // turning the recursion into a loop.
    return d + (frame[0] & 0);
}

TEST_F(Interp, NativeStackCheckStopsDeepRecursionBeforeTheEnd) {
    EXPECT_GT(interp::stapel_aus_maps(), 0u);
    EXPECT_GT(interp::stapel_platz_echt(0), 0u);
    InterpCtx c{};
    ASSERT_TRUE(interp::ctx_new(&c).ok());
    // Generated code's edge fails every check until both words are known.
    EXPECT_EQ(c.stack_edge, ~uint64_t(0));
    EXPECT_EQ(c.stack_edge_not, 0u);
    EXPECT_EQ(interp::stapel_knapp(c), 0);  // records the top
    uint64_t depth = dive(c, 0);
    EXPECT_GT(depth, 100u);                 // at least 1 MiB less the reserve
    EXPECT_LT(depth, 1000000u);
    // Once measured, the edge as it is and its complement name one address.
    EXPECT_EQ(c.stack_edge, c.stack_top - c.stack_size + interp::STACK_RESERVE);
    EXPECT_EQ(c.stack_edge, ~c.stack_edge_not);
    EXPECT_GE(c.stack_size, 1048576u);
    // A fiber's stack: the host sets both words; 512 KiB leaves 256 KiB to go deeper.
    uint64_t here = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
    // Both words are replaced, so the check measures against this frame. With 256 KiB usable and a
    // little more than 4 KiB per frame, at most about 64 levels fit, which is why the depth must
    // lie between 20 and 80.
    c.stack_top = here;
    c.stack_size = 512 * 1024;
    depth = dive(c, 0);
    EXPECT_GT(depth, 20u);
    EXPECT_LT(depth, 80u);
    interp::ctx_drop(c);
}

TEST_F(Interp, CallDepthLimitThrowsTheStackRangeErrorAndRestoresTheDepth) {
    // With a limit of 0 even the first call is refused, so the error can be tested without any
    // recursion.
    interp::ctx_set_max_depth(realm, 0);
    Result<uint64_t> r = interp::call_function(realm, native(N_FORTY_TWO), undef(), nullptr);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(caught_proto(), val::realm_proto(realm, val::PROTO_RANGE_ERROR));
    EXPECT_EQ(caught(), "Maximum call stack size exce");
    // The refused call must undo its own depth count. Otherwise repeated refusals would use up the
    // limit for good.
    EXPECT_EQ(ctx.depth, 0u);
    interp::ctx_set_max_depth(realm, 4000);
    r = interp::call_function(realm, native(N_FORTY_TWO), undef(), nullptr);
    EXPECT_EQ(r.value, val::smi_new(42));
    EXPECT_EQ(ctx.depth, 0u);
}

// ---- Errors -------------------------------------------------------------------------------------

TEST_F(Interp, ErrorObjectsTakeTheirKindsPrototypeAndOneMessageProperty) {
    // Kinds 0 to 5 map to the prototype slots 10 to 15. The last row breaks this pattern: kind 9
    // is expected to take slot 6.
    struct Case {
        uint32_t kind;
        uint64_t slot;
    } cases[] = {{0, 10}, {1, 11}, {2, 12}, {3, 13}, {4, 14}, {5, 15}, {9, 6}};
    for (const Case& c : cases) {
        // The text is longer than the given length. Only its first 9 characters, "bad thing", may
        // end up in the message, so the length counts and not the terminator.
        Result<uint64_t> e = interp::make_error(realm, c.kind, "bad thing happened", 9);
        ASSERT_TRUE(e.ok());
        JsObj* o = val::as_obj(e.value);
        EXPECT_EQ(o->cls, val::CLS_ERROR);
        EXPECT_EQ(o->proto, val::realm_proto(realm, c.slot)) << c.kind;
        ASSERT_EQ(val::obj_key_count(o), 1u);
        val::Prop* p = val::obj_get_own(o, key("message"));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(text(p->value), "bad thing");
        // The enumerable bit is absent, so loops over an error's keys do not show the message.
        EXPECT_EQ(p->attrs, val::ATTR_WRITABLE | val::ATTR_CONFIGURABLE);
    }
    // No message: no own property; the message is the prototype's.
    put(val::realm_proto(realm, val::PROTO_TYPE_ERROR), "message", s("inherited"));
    // A length of 0 creates no own property, so reading the message continues to the prototype.
    Result<uint64_t> e = interp::make_error(realm, interp::ERR_TYPE, "", 0);
    EXPECT_EQ(val::obj_key_count(val::as_obj(e.value)), 0u);
    EXPECT_EQ(text(get(e.value, "message")), "inherited");
    // A realm without its built-ins makes errors with a null prototype.
    val::realm_set_proto(realm, val::PROTO_URI_ERROR, nullptr);
    e = interp::make_error(realm, interp::ERR_URI, "x", 1);
    EXPECT_EQ(val::as_obj(e.value)->proto, nullptr);
}

TEST_F(Interp, KeyedTypeErrorsNameTheKeyUnquoted) {
    // The throw helpers return undefined with an OK status, so a caller can return their result
    // directly.
    Result<uint64_t> r = interp::throw_read_only(realm, key("length"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value, undef());
    EXPECT_EQ(caught(), "Cannot assign to read only property length");
    (void)interp::throw_getter_only(realm, key("x"));
    EXPECT_EQ(caught(), "Cannot set property x which has only a getter");
    // A symbol key has no string to print, and the message shows "Symbol()" in its place.
    val::JsSym* iter = val::realm_well_known(realm, val::WK_ITERATOR);
    (void)interp::throw_read_only(realm, val::key_for_symbol(iter));
    EXPECT_EQ(caught(), "Cannot assign to read only property Symbol()");
    // error_message reads an object's message and converts anything else.
    Result<uint64_t> e = interp::make_error(realm, 0, "hello", 5);
    // An error object gives its message alone, without the name of its kind. A plain number is
    // converted like any other value.
    EXPECT_EQ(text(interp::error_message(realm, e.value).value), "hello");
    EXPECT_EQ(text(interp::error_message(realm, num(1.5)).value), "1.5");
}

// The trace is switched on for a number of lines, printed to stderr, and goes silent when the
// number is used up. Each line holds the script line, the thrown text and the name of the native
// function that ran last.
TEST_F(Interp, ThrowTraceLinesPrintTheMessageAndTheLatestNative) {
    interp::wurf_spur_setzen(2);
    Value f = native(N_THIS);
    put(val::as_obj(f), "name", s("probe"), 4);
    // Set by hand in place of a real call, so that the trace has a function name to print.
    ctx.current_native = f;
    ctx.line = 12;
    // The text is longer than a trace line allows and has a line break at index 1. The expected
    // output is cut to 300 characters, "a?" and 298 times "a", with the break printed as '?'.
    std::string long_text(500, 'a');
    long_text[1] = '\n';
    testing::internal::CaptureStderr();
    interp::throw_value(realm, s(long_text.c_str()));
    // The first throw is still pending here, but the line is printed all the same, so the trace
    // does not follow the rule that keeps such throws out of the bookkeeping.
    interp::throw_value(realm, val::smi_new(3));
    interp::throw_value(realm, val::smi_new(4));  // the count is used up
    std::string out = testing::internal::GetCapturedStderr();
    ctx.state = 0;
    std::string first = "WURF 12 a?" + std::string(298, 'a') + " @fn=probe\n";
    EXPECT_EQ(out, first + "WURF 12 (value) @fn=probe\n");
    EXPECT_EQ(interp::wurf_spur_an(), 0);

    // The read-only line lists the holder's map keys.
    JsObj* holder = object();
    put(holder, "a", val::smi_new(1));
    // With attributes 0 this property is read-only, and because the receiver only inherits it, the
    // refusal names the holder "w" and the receiver "r" separately.
    put(holder, "b", val::smi_new(1), 0);
    JsObj* receiver = object_with_proto(holder);
    // A count of 1 is enough for both lines: the diagnostic line does not use it up before the
    // throw is traced.
    interp::wurf_spur_setzen(1);
    testing::internal::CaptureStderr();
    Result<uint8_t> w = interp::set_prop(realm, val::as_value(receiver), key("b"), val::smi_new(2), 1);
    out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(w.value, 0);
    EXPECT_EQ(caught(), "Cannot assign to read only property b");
    // The diagnostic line comes before the throw's trace line.
    EXPECT_EQ(out.substr(0, 42), "RODIAG w0:a,b, r0:\nWURF 12 Cannot assign t");
    // The holder itself as receiver prints "="; a symbol key prints "@".
    Key sym = val::key_for_symbol(val::realm_well_known(realm, 0));
    ASSERT_EQ(interp::define_value(realm, holder, sym, val::smi_new(1), 0), STATUS_OK);
    interp::wurf_spur_setzen(1);
    testing::internal::CaptureStderr();
    (void)interp::set_prop(realm, val::as_value(holder), sym, val::smi_new(2), 1);
    out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(caught(), "Cannot assign to read only property Symbol()");
    EXPECT_EQ(out.substr(0, 23), "RODIAG w0:a,b,@, r=\nWUR");
    // The switch takes no context, so it is turned off here and not left to the end of the
    // fixture.
    interp::wurf_spur_setzen(0);
}

// ---- Conversions --------------------------------------------------------------------------------

TEST_F(Interp, StringToNumberFollowsTheStringNumericGrammar) {
    // Rows to note: an empty or blank text is 0, a sign before a hexadecimal prefix gives NaN,
    // only the exact spelling "Infinity" counts, and "-0" keeps its sign. "0x10000000000000001" is
    // 2 to the 64th plus 1, which a double cannot hold, and rounds to 18446744073709551616.
    struct Case {
        const char* text;
        double want;
    } cases[] = {
        {" 42 ", 42},         {"", 0},          {"\t\n", 0},        {"+Infinity", INFINITY},
        {"-Infinity", -INFINITY}, {"Infinity", INFINITY}, {"infinity", NAN}, {"INFINITY", NAN},
        {"0x1F", 31},         {"0X1f", 31},     {"-0x1F", NAN},     {"+0x1F", NAN},
        {"0x", NAN},          {"0b102", NAN},   {"0b101", 5},       {"0o17", 15},
        {"1e3", 1000},        {"1e", NAN},      {".5", 0.5},        {"5.", 5},
        {".", NAN},           {"-0", -0.0},     {"12abc", NAN},     {"inf", NAN},
        {"1_000", NAN},       {"  -1.5e-3  ", -0.0015}, {"0.1", 0.1}, {"00017", 17},
        {"123456789012345678901234567890", 1.2345678901234568e29},
        {"0x10000000000000001", 18446744073709551616.0},
        {"+-1", NAN},         {"1e+", NAN},     {"1.2.3", NAN},     {"1e5e5", NAN},
        {"e5", NAN},          {"+.5", 0.5},     {"-.5e1", -5},      {"1E+2", 100},
        // Past the reader's short path, and past 64 units.
        {"0.1000000000000000055511151231257827021181583404541015625", 0.1},
        {"10000000000000000000000000000000000000000000000000000000000000000000000", 1e70},
        {"1000000000000000000000000000000000000000000000000000000000000000000000x", NAN},
        {"  0000000000000000000000000000000000000000000000000000000000000000000002.5e0  ", 2.5},
        // Past the short buffer: long decimal texts, and long texts with one unit no literal holds.
        {"  0000000000000000000000000000000000000000000000000000000000000000000001.5e2  ", 150},
        {"-1.000000000000000000000000000000000000000000000000000000000000000000000000000001", -1},
        {"1000000000000000000000000000000000000000000000000000000000000000000000e-70", 0.1},
        {"0000000000000000000000000000000000000000000000000000000000000000000000000000001x", NAN},
        {"0000000000000000000000000000000000 0000000000000000000000000000000000000000000001", NAN},
        {"1e5e5000000000000000000000000000000000000000000000000000000000000000000000000000", NAN},
    };
    for (const Case& c : cases) {
        Result<uint64_t> r = interp::string_to_number(realm, s(c.text));
        ASSERT_TRUE(r.ok());
        double got = f64(r.value);
        // Any NaN is accepted, while other results are compared bit by bit so that -0 and the last
        // digit of long decimals are checked too.
        if (std::isnan(c.want)) EXPECT_TRUE(std::isnan(got)) << c.text;
        else EXPECT_TRUE(same_bits(got, c.want)) << c.text << " gave " << got;
    }
    // Unicode white space trims; a full-width digit is no digit.
    static const uint32_t spaced[] = {0x3000, '7', 0xFEFF, 0x2029};
    // A digit to a reader but not to the number grammar, so the result has to be NaN.
    static const uint32_t fullwidth[] = {0xFF17};
    for (int which = 0; which < 2; which++) {
        // Built unit by unit, since s() handles ASCII text only. The buffer is released before the
        // string is converted, so the string has to hold its units itself.
        CpBuf b;
        mem::cp_new(b);
        const uint32_t* u = which == 0 ? spaced : fullwidth;
        uint64_t n = which == 0 ? 4 : 1;
        for (uint64_t i = 0; i < n; i++) mem::cp_push(b, u[i]);
        Result<val::JsStr*> str = val::str_from_units(realm, b, 0, n);
        mem::cp_free(b);
        double got = f64(interp::string_to_number(realm, val::as_value(str.value)).value);
        if (which == 0) EXPECT_EQ(got, 7);
        else EXPECT_TRUE(std::isnan(got));
    }
}

// The raw word 0 is treated like undefined in both directions: NaN as a number and "undefined" as
// a string.
TEST_F(Interp, ToNumberAndToStringOfEveryKind) {
    EXPECT_TRUE(std::isnan(to_num(undef())));
    EXPECT_TRUE(std::isnan(to_num(0)));
    EXPECT_EQ(to_num(null()), 0);
    EXPECT_EQ(to_num(boolean(true)), 1);
    EXPECT_EQ(to_num(val::smi_new(-7)), -7);
    to_num(val::as_value(val::realm_well_known(realm, 0)));
    EXPECT_EQ(caught(), "Cannot convert a Symbol to a number");

    // Covers the points where the notation changes: 1e20 is written out in full and 1e21 uses an
    // exponent, 0.000001 is written out and 1e-7 is not. The sign of -0 is dropped.
    struct Case {
        double d;
        const char* want;
    } nums[] = {
        {-0.0, "0"}, {0, "0"}, {9007199254740991.0, "9007199254740991"},
        {9007199254740992.0, "9007199254740992"}, {-9007199254740991.0, "-9007199254740991"},
        {1e21, "1e+21"}, {1e20, "100000000000000000000"}, {0.000001, "0.000001"}, {1e-7, "1e-7"},
        {NAN, "NaN"}, {INFINITY, "Infinity"}, {-INFINITY, "-Infinity"}, {0.1 + 0.2, "0.30000000000000004"},
        {-1.5, "-1.5"}, {123e-20, "1.23e-18"},
    };
    for (const Case& c : nums) EXPECT_EQ(to_str(num(c.d)), c.want) << c.d;
    EXPECT_EQ(to_str(undef()), "undefined");
    EXPECT_EQ(to_str(0), "undefined");
    EXPECT_EQ(to_str(null()), "null");
    EXPECT_EQ(to_str(boolean(false)), "false");
    Value str = s("same");
    // A string converts to itself, the very same value and not a copy.
    EXPECT_EQ(interp::to_string(realm, str).value, str);
    // The conversion of a symbol throws, and the empty text is only the placeholder.
    EXPECT_EQ(to_str(val::as_value(val::realm_well_known(realm, 0))), "");
    EXPECT_EQ(caught(), "Cannot convert a Symbol to a string");
}

// The hint decides which method comes first. A number or default hint tries valueOf before
// toString, and a string hint tries them the other way round. The log shows which methods really
// ran.
TEST_F(Interp, ToPrimitiveTriesTheMethodsInHintOrder) {
    JsObj* o = object();
    put(o, "valueOf", native(N_FORTY_TWO));
    put(o, "toString", native(N_STR));
    log.clear();
    EXPECT_EQ(to_num(val::as_value(o)), 42);
    EXPECT_EQ(to_str(val::as_value(o)), "str");
    Result<uint64_t> d = interp::add_values(realm, val::as_value(o), val::smi_new(1));
    EXPECT_EQ(d.value, val::smi_new(43));  // default hint: valueOf first
    EXPECT_EQ(log, "vsv");

    // A method answering an object is skipped for the next; a non-callable one too.
    JsObj* p = object();
    put(p, "toString", native(N_NEW_OBJECT));
    put(p, "valueOf", native(N_FIVE_Y));
    log.clear();
    // toString runs first for a string but answers an object, so valueOf is asked next and its 5
    // becomes "5". The log "oy" shows that each method ran once.
    EXPECT_EQ(to_str(val::as_value(p)), "5");
    EXPECT_EQ(log, "oy");
    JsObj* q = object();
    // Neither method helps: valueOf is no function and is passed over, and toString answers an
    // object. With nothing left to try, the conversion throws.
    put(q, "valueOf", val::smi_new(3));
    put(q, "toString", native(N_NEW_OBJECT));
    to_num(val::as_value(q));
    EXPECT_EQ(caught(), "Cannot convert object to primitive value");

    // Symbol.toPrimitive: null falls back, a number throws, a function gets the hint.
    Key tp = val::key_for_symbol(val::realm_well_known(realm, val::WK_TO_PRIMITIVE));
    ASSERT_EQ(interp::define_value(realm, o, tp, null(), 7), STATUS_OK);
    EXPECT_EQ(to_num(val::as_value(o)), 42);
    ASSERT_EQ(interp::define_value(realm, o, tp, val::smi_new(1), 7), STATUS_OK);
    to_num(val::as_value(o));
    EXPECT_EQ(caught(), "Symbol.toPrimitive is not callable");
    ASSERT_EQ(interp::define_value(realm, o, tp, native(N_NEW_OBJECT), 7), STATUS_OK);
    to_num(val::as_value(o));
    EXPECT_EQ(caught(), "Symbol.toPrimitive returned an object");
    // A throwing valueOf leaves its throw pending and the placeholder +0.
    put(o, "valueOf", native(N_THROW));
    // An undefined Symbol.toPrimitive counts as absent, like the null above, so valueOf is reached
    // again and throws.
    ASSERT_EQ(interp::define_value(realm, o, tp, undef(), 7), STATUS_OK);
    EXPECT_TRUE(same_bits(to_num(val::as_value(o)), 0.0));
    EXPECT_EQ(caught(), "boom");
}

// Array index keys end at 4294967294. One more, 4294967295, is an ordinary name, so index_of_key
// answers -1 for it although the text looks like an index.
TEST_F(Interp, PropertyKeysIntegerConversionsAndToObject) {
    // A small integer goes to the same key that key_for_index builds, and a number that was
    // computed must land on the same property as its text.
    EXPECT_EQ(interp::to_property_key(realm, val::smi_new(7)).value, val::key_for_index(realm, 7).value);
    EXPECT_EQ(interp::to_property_key(realm, num(-0.0)).value, key("0"));
    EXPECT_EQ(interp::to_property_key(realm, num(4294967294.0)).value, key("4294967294"));
    EXPECT_EQ(val::index_of_key(realm, interp::to_property_key(realm, num(4294967295.0)).value), -1);
    EXPECT_EQ(interp::to_property_key(realm, num(4294967295.0)).value, key("4294967295"));
    EXPECT_EQ(interp::to_property_key(realm, val::smi_new(-1)).value, key("-1"));
    EXPECT_EQ(interp::to_property_key(realm, num(1.5)).value, key("1.5"));
    val::JsSym* sym = val::realm_well_known(realm, 2);
    EXPECT_EQ(interp::to_property_key(realm, val::as_value(sym)).value, val::key_for_symbol(sym));

    // Truncation keeps the sign, so -0.5 becomes -0, while NaN becomes +0.
    EXPECT_TRUE(same_bits(f64(interp::to_integer(realm, num(-0.5)).value), -0.0));
    EXPECT_TRUE(same_bits(f64(interp::to_integer(realm, num(NAN)).value), 0.0));
    // ToLength clamps and does not throw: negative values become 0 and values that are too large
    // become 2 to the 53rd minus 1.
    EXPECT_EQ(interp::to_length(realm, val::smi_new(-5)).value, 0u);
    EXPECT_EQ(interp::to_length(realm, num(1152921504606846976.0)).value, 9007199254740991u);
    // ToIndex is not ToLength: out-of-range values throw.
    EXPECT_EQ(interp::to_index(realm, undef()).value, 0u);
    EXPECT_EQ(interp::to_index(realm, num(3.7)).value, 3u);
    // The value is truncated before the range is checked, so -0.5 is a valid index 0 while -1
    // throws.
    EXPECT_EQ(interp::to_index(realm, num(-0.5)).value, 0u);
    EXPECT_EQ(ctx.state, 0u);
    // The second value is 2 to the 53rd, one more than the largest index allowed.
    for (double bad : {-1.0, 9007199254740992.0, double(INFINITY)}) {
        (void)interp::to_index(realm, num(bad));
        EXPECT_EQ(caught_proto(), val::realm_proto(realm, val::PROTO_RANGE_ERROR));
        EXPECT_EQ(caught(), "Invalid index");
    }

    struct I32 {
        double d;
        // The value is truncated and then taken modulo 2 to the 32nd. 4294967301.5 becomes
        // 4294967301 and then 5, and -2147483649 wraps round to 2147483647. NaN and the infinities
        // give 0.
        int32_t want;
    } ints[] = {{2147483648.0, -2147483647 - 1}, {-1, -1}, {NAN, 0}, {INFINITY, 0}, {4294967301.5, 5},
                {-4294967297.0, -1}, {1e300, 0}, {-2147483649.0, 2147483647}};
    for (const I32& c : ints) {
        EXPECT_EQ(interp::f64_to_int32(c.d), c.want) << c.d;
        EXPECT_EQ(interp::to_int32(realm, num(c.d)).value, c.want) << c.d;
    }
    EXPECT_EQ(interp::to_uint32(realm, val::smi_new(-1)).value, 4294967295u);

    // The wrapper answers its length and characters as own read-only properties, so writes and
    // deletes are refused. With the last argument 0 the refusal is silent, with 1 it throws.
    Result<uint64_t> w = interp::to_object(realm, s("abc"));
    JsObj* wrapper = val::as_obj(w.value);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->cls, val::CLS_STRING);
    EXPECT_EQ(wrapper->proto, val::realm_proto(realm, val::PROTO_STRING));
    EXPECT_EQ(val::obj_get_own(wrapper, key("length"))->attrs, 0u);
    EXPECT_EQ(get(w.value, "length"), val::smi_new(3));
    EXPECT_EQ(text(get(w.value, "1")), "b");
    EXPECT_EQ(interp::set_prop(realm, w.value, key("length"), val::smi_new(9), 0).value, 0);
    EXPECT_EQ(interp::delete_prop(realm, w.value, key("length"), 0).value, 0);
    EXPECT_EQ(interp::set_prop(realm, w.value, key("1"), s("z"), 1).value, 0);
    EXPECT_EQ(caught(), "Cannot assign to a read only property");
    // The placeholder is the raw word 0, so as_obj must not be applied to it before the throw has
    // been checked.
    EXPECT_EQ(interp::to_object(realm, null()).value, 0u);
    EXPECT_EQ(caught(), "Cannot convert undefined or null to object");

    EXPECT_FALSE(interp::to_boolean(realm, val::smi_new(0)));
    EXPECT_TRUE(interp::to_boolean(realm, val::smi_new(-1)));
    EXPECT_FALSE(interp::to_boolean(realm, num(-0.0)));
    EXPECT_FALSE(interp::to_boolean(realm, num(NAN)));
    EXPECT_FALSE(interp::to_boolean(realm, s("")));
    EXPECT_TRUE(interp::to_boolean(realm, s("0")));
    // The gap value, like undefined, counts as false.
    EXPECT_FALSE(interp::to_boolean(realm, val::realm_gap(realm)));
    EXPECT_TRUE(interp::to_boolean(realm, val::as_value(object())));
}

// ---- Property access ----------------------------------------------------------------------------

TEST_F(Interp, GetSetAndDeleteAlongThePrototypeChainWithNativeAccessors) {
    // The chain is obj, then mid, then base, with all accessors on base. Each lookup has to pass
    // an empty object before it finds something.
    JsObj* base = object();
    // The argument left at 0 is the missing half of the accessor: here there is no setter, and on
    // the next line no getter.
    ASSERT_EQ(interp::define_accessor(realm, base, key("doubled"), native(N_DOUBLE_X), 0, 6), STATUS_OK);
    ASSERT_EQ(interp::define_accessor(realm, base, key("sink"), 0, native(N_SET_SEEN), 6), STATUS_OK);
    put(base, "fixed", val::smi_new(1), 0);
    put(base, "shared", val::smi_new(2));
    JsObj* mid = object_with_proto(base);
    JsObj* obj = object_with_proto(mid);
    Value o = val::as_value(obj);
    put(obj, "x", val::smi_new(21));

    // The getter sees the receiver of the read as this.
    EXPECT_EQ(get(o, "doubled"), val::smi_new(42));
    EXPECT_EQ(get(o, "shared"), val::smi_new(2));
    EXPECT_EQ(get(o, "missing"), undef());
    // The setter on the prototype receives the receiver; nothing is made on it for "sink".
    EXPECT_EQ(interp::set_prop(realm, o, key("sink"), val::smi_new(9), 1).value, 1);
    EXPECT_EQ(get(o, "seen"), val::smi_new(9));
    EXPECT_FALSE(val::obj_has_own(obj, key("sink")));
    // A getter without setter refuses, silently or with the throw flag.
    EXPECT_EQ(interp::set_prop(realm, o, key("doubled"), val::smi_new(1), 0).value, 0);
    EXPECT_EQ(ctx.state, 0u);
    // The same write with the throw flag. Both forms answer 0 for a refused write.
    EXPECT_EQ(interp::set_prop(realm, o, key("doubled"), val::smi_new(1), 1).value, 0);
    EXPECT_EQ(caught(), "Cannot set property doubled which has only a getter");
    // A read-only data property on the prototype blocks the write.
    EXPECT_EQ(interp::set_prop(realm, o, key("fixed"), val::smi_new(5), 1).value, 0);
    EXPECT_EQ(caught(), "Cannot assign to read only property fixed");
    // The refusal leaves no partly made property on the receiver.
    EXPECT_FALSE(val::obj_has_own(obj, key("fixed")));
    // A writable one on the prototype is shadowed on the receiver.
    EXPECT_EQ(interp::set_prop(realm, o, key("shared"), val::smi_new(3), 1).value, 1);
    EXPECT_EQ(get(o, "shared"), val::smi_new(3));
    EXPECT_EQ(get(val::as_value(base), "shared"), val::smi_new(2));
    // Has and delete.
    EXPECT_EQ(interp::has_prop(realm, o, key("doubled")).value, 1);
    EXPECT_EQ(interp::has_prop(realm, o, key("nope")).value, 0);
    // Delete touches own properties only. Once the shadowing property is gone, the value 2 on base
    // shows again.
    EXPECT_EQ(interp::delete_prop(realm, o, key("shared"), 1).value, 1);
    EXPECT_EQ(get(o, "shared"), val::smi_new(2));
    EXPECT_EQ(interp::delete_prop(realm, val::as_value(base), key("fixed"), 0).value, 0);
    EXPECT_EQ(interp::delete_prop(realm, val::as_value(base), key("fixed"), 1).value, 0);
    EXPECT_EQ(caught(), "Cannot delete a non configurable property");
    // Deleting a property that is not there counts as success, even with the throw flag.
    EXPECT_EQ(interp::delete_prop(realm, o, key("nothing"), 1).value, 1);
    // A throwing getter leaves its throw pending.
    ASSERT_EQ(interp::define_accessor(realm, base, key("bad"), native(N_THROW), 0, 6), STATUS_OK);
    EXPECT_EQ(get(o, "bad"), undef());
    EXPECT_EQ(caught(), "boom");
    // A non-extensible object refuses new keys but takes writes to existing ones.
    obj->flags &= ~val::OBJ_EXTENSIBLE;
    EXPECT_EQ(interp::set_prop(realm, o, key("fresh"), val::smi_new(1), 0).value, 0);
    EXPECT_EQ(interp::set_prop(realm, o, key("fresh"), val::smi_new(1), 1).value, 0);
    EXPECT_EQ(caught(), "Cannot add a property, object is not extensible");
    // The property already exists, so no new key is needed. The getter then sees the new x and
    // answers 10.
    EXPECT_EQ(interp::set_prop(realm, o, key("x"), val::smi_new(5), 1).value, 1);
    EXPECT_EQ(get(o, "doubled"), val::smi_new(10));
}

TEST_F(Interp, PrimitiveBasesAndArrays) {
    Value abc = s("abc");
    val::realm_proto(realm, val::PROTO_STRING);
    // An index as a name on String.prototype. "abc" has no character 5, so the lookup has to go on
    // to the prototype, while index 2 must be answered by the string itself.
    put(val::realm_proto(realm, val::PROTO_STRING), "5", s("proto"));
    put(val::realm_proto(realm, val::PROTO_STRING), "up", s("from proto"));
    // An index past the end is no own property of the string: String.prototype answers it.
    EXPECT_EQ(text(get(abc, "5")), "proto");
    EXPECT_EQ(get(abc, "7"), undef());
    EXPECT_EQ(get(abc, "length"), val::smi_new(3));
    EXPECT_EQ(text(get(abc, "2")), "c");
    EXPECT_EQ(text(get(abc, "up")), "from proto");
    get(null(), "foo");
    EXPECT_EQ(caught(), "Cannot read a property 'foo' of undefined or null");
    (void)interp::get_prop(realm, undef(), val::key_for_symbol(val::realm_well_known(realm, 0)));
    EXPECT_EQ(caught(), "Cannot read a property '' of undefined or null");
    // A primitive stores nothing: the write fails, and throws with the throw flag; a string's
    // characters and length are read-only.
    EXPECT_EQ(interp::set_prop(realm, val::smi_new(5), key("x"), val::smi_new(1), 0).value, 0);
    EXPECT_EQ(ctx.state, 0u);
    EXPECT_EQ(interp::set_prop(realm, val::smi_new(5), key("x"), val::smi_new(1), 1).value, 0);
    EXPECT_EQ(caught(), "Cannot create a property on a primitive value");
    EXPECT_EQ(interp::set_prop(realm, abc, key("x"), val::smi_new(1), 1).value, 0);
    EXPECT_EQ(caught(), "Cannot create a property on a primitive value");
    EXPECT_EQ(interp::set_prop(realm, abc, key("1"), val::smi_new(1), 1).value, 0);
    EXPECT_EQ(caught(), "Cannot assign to a read only property");
    EXPECT_EQ(interp::set_prop(realm, abc, key("length"), val::smi_new(1), 0).value, 0);
    EXPECT_EQ(ctx.state, 0u);
    // Writing to null throws even with the throw flag at 0, unlike a write to a number or string,
    // which then fails silently.
    EXPECT_EQ(interp::set_prop(realm, null(), key("x"), val::smi_new(1), 0).value, 0);
    EXPECT_EQ(caught(), "Cannot set a property of undefined or null");

    Result<JsObj*> ar = val::array_new(realm);
    Value a = val::as_value(ar.value);
    // Writing element 3 of an empty array moves the length to 4 and leaves 0 to 2 as holes, which
    // has_prop reports as absent.
    EXPECT_EQ(interp::set_prop(realm, a, key("3"), val::smi_new(7), 1).value, 1);
    EXPECT_EQ(get(a, "length"), val::smi_new(4));
    EXPECT_EQ(interp::has_prop(realm, a, key("1")).value, 0);
    EXPECT_EQ(interp::has_prop(realm, a, key("3")).value, 1);
    EXPECT_EQ(interp::has_prop(realm, a, key("length")).value, 1);
    // An index far beyond the stored elements. The length has to follow it, and the value must be
    // found there again.
    EXPECT_EQ(interp::set_prop(realm, a, key("5000000"), val::smi_new(1), 1).value, 1);
    EXPECT_EQ(get(a, "length"), val::smi_new(5000001));
    EXPECT_EQ(get(a, "5000000"), val::smi_new(1));
    // Shrinking the length drops the elements beyond it, here the one at 5000000, while element 3
    // stays.
    EXPECT_EQ(interp::set_prop(realm, a, key("length"), val::smi_new(10), 1).value, 1);
    EXPECT_EQ(get(a, "length"), val::smi_new(10));
    EXPECT_EQ(get(a, "5"), undef());
    EXPECT_EQ(interp::has_prop(realm, a, key("5")).value, 0);
    // None of these is an integer from 0 to 4294967295. The throw comes even with the flag at 0,
    // and the length stays 10.
    for (Value bad : {val::smi_new(-1), num(1.5), num(NAN), num(4294967296.0)}) {
        EXPECT_EQ(interp::set_prop(realm, a, key("length"), bad, 0).value, 0);
        EXPECT_EQ(caught(), "Invalid array length");
    }
    EXPECT_EQ(get(a, "length"), val::smi_new(10));
    // Deleting an element leaves a hole; "length" cannot be deleted.
    EXPECT_EQ(interp::delete_prop(realm, a, key("3"), 1).value, 1);
    EXPECT_EQ(interp::has_prop(realm, a, key("3")).value, 0);
    EXPECT_EQ(get(a, "length"), val::smi_new(10));
    EXPECT_EQ(interp::delete_prop(realm, a, key("length"), 1).value, 0);
    EXPECT_EQ(caught(), "Cannot delete a non configurable property");
    EXPECT_EQ(interp::set_prop(realm, a, key("length"), val::smi_new(0), 1).value, 1);
    EXPECT_EQ(get(a, "3"), undef());
    EXPECT_TRUE(interp::is_array(a));
    EXPECT_FALSE(interp::is_array(val::as_value(object())));
    // An array length whose conversion throws leaves the array unchanged.
    JsObj* thrower = object();
    // The length value has to be converted before anything is changed, so a throw from valueOf
    // leaves the array as it was.
    put(thrower, "valueOf", native(N_THROW));
    EXPECT_EQ(interp::set_prop(realm, a, key("length"), val::as_value(thrower), 1).value, 0);
    EXPECT_EQ(caught(), "boom");
}

// A typed array of two elements, through the element hooks.
Result<uint64_t> two_elements(val::Realm* realm, JsObj*, uint64_t index, uint8_t* handled, const interp::TaGetHook*) {
    *handled = index < 2 ? 1 : 0;
    // The handled flag says whether the element exists: index 0 gives 10, index 1 gives 11, and
    // anything else is reported as absent with undefined.
    return {STATUS_OK, index < 2 ? val::smi_new(int64_t(index) + 10) : val::realm_undefined(realm)};
}
const interp::TaGetHook two_elements_rec{two_elements};

TEST_F(Interp, TypedArrayIndicesArePresentOnlyInsideTheLength) {
    ctx.ta_get_hook = &two_elements_rec;
    JsObj* proto = object();
    // Planted as a trap. If a read past the end went on to the prototype chain, it would find
    // "never" instead of undefined.
    put(proto, "7", s("never"));
    JsObj* ta = object_with_proto(proto);
    ta->cls = val::CLS_TYPED_ARRAY;
    Value t = val::as_value(ta);
    EXPECT_EQ(get(t, "1"), val::smi_new(11));
    EXPECT_EQ(get(t, "7"), undef());
    EXPECT_EQ(interp::has_prop(realm, t, key("1")).value, 1);
    EXPECT_EQ(interp::has_prop(realm, t, key("7")).value, 0);
    // Writes go to the write hook (the stub takes them) and make no property.
    EXPECT_EQ(interp::set_prop(realm, t, key("7"), val::smi_new(1), 1).value, 1);
    EXPECT_FALSE(val::obj_has_own(ta, key("7")));
    // A name that is no index takes the ordinary path and is stored as a property.
    put(ta, "named", val::smi_new(3));
    EXPECT_EQ(interp::has_prop(realm, t, key("named")).value, 1);
}

// ---- Equality, comparison, addition, typeof -----------------------------------------------------

TEST_F(Interp, EqualityTables) {
    Value nan = num(NAN), zero = val::smi_new(0), negz = num(-0.0), one = val::smi_new(1), boxed_one = num(1.0);
    // make_num replaces the value from num, so this row compares the small integer 1 with a 1.0
    // made by another route. The two have to be equal in all four comparisons.
    Result<val::Value> boxed = val::make_num(realm, 1.0);
    boxed_one = boxed.value;
    Value objv = val::as_value(object());
    struct Case {
        Value a, b;
        int strict, same, samezero, loose;
    } cases[] = {
        {nan, nan, 0, 1, 1, 0},           {zero, negz, 1, 0, 1, 1},        {one, boxed_one, 1, 1, 1, 1},
        {null(), undef(), 0, 0, 0, 1},    {undef(), 0, 1, 1, 1, 1},        {null(), zero, 0, 0, 0, 0},
        {undef(), boolean(false), 0, 0, 0, 0}, {s("1"), one, 0, 0, 0, 1}, {s(" \t"), zero, 0, 0, 0, 1},
        {s("abc"), s("abc"), 1, 1, 1, 1}, {boolean(true), one, 0, 0, 0, 1}, {boolean(true), s("1"), 0, 0, 0, 1},
        {objv, objv, 1, 1, 1, 1},          {objv, val::as_value(object()), 0, 0, 0, 0}, {objv, null(), 0, 0, 0, 0},
        {val::realm_gap(realm), zero, 0, 0, 0, 0},   {s("x"), nan, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(interp::strict_equals(realm, c.a, c.b), bool(c.strict)) << to_str(c.a) << " === " << to_str(c.b);
        EXPECT_EQ(interp::same_value(realm, c.a, c.b), bool(c.same)) << to_str(c.a) << " same " << to_str(c.b);
        EXPECT_EQ(interp::same_value_zero(realm, c.a, c.b), bool(c.samezero)) << to_str(c.a);
        EXPECT_EQ(interp::loose_equals(realm, c.a, c.b).value, c.loose) << to_str(c.a) << " == " << to_str(c.b);
        // Loose equality must not depend on the order of its operands, so each row is run both
        // ways.
        EXPECT_EQ(interp::loose_equals(realm, c.b, c.a).value, c.loose) << to_str(c.b) << " == " << to_str(c.a);
    }
    // An object whose valueOf answers 42 equals 42 and "42", not null (valueOf not called).
    JsObj* v = object();
    put(v, "valueOf", native(N_FORTY_TWO));
    log.clear();
    EXPECT_EQ(interp::loose_equals(realm, val::as_value(v), val::smi_new(42)).value, 1);
    EXPECT_EQ(interp::loose_equals(realm, s("42"), val::as_value(v)).value, 1);
    // An object is never loosely equal to null, and this is settled without a conversion, so the
    // log holds only the two calls from the lines before.
    EXPECT_EQ(interp::loose_equals(realm, val::as_value(v), null()).value, 0);
    EXPECT_EQ(log, "vv");
    EXPECT_EQ(op(interp::OP_NE, one, s("1")), boolean(false));
    EXPECT_EQ(op(interp::OP_SNE, one, s("1")), boolean(true));
}

TEST_F(Interp, ComparisonAndItsOperandOrder) {
    struct Case {
        Value x, y;
        // The answer has three values: 1 for less, 0 for not less, and -1 when the comparison is
        // undefined because an operand became NaN. Two strings compare by code units, so "10" is
        // less than "9", while 10 against "9" compares as numbers.
        int less;
    } cases[] = {
        {val::smi_new(1), val::smi_new(2), 1}, {num(2.5), val::smi_new(2), 0}, {num(NAN), val::smi_new(2), -1},
        {s("10"), s("9"), 1},                  {val::smi_new(10), s("9"), 0},  {s("a"), s("ab"), 1},
        {s("x"), val::smi_new(1), -1},         {null(), val::smi_new(1), 1},   {undef(), val::smi_new(1), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(interp::compare_values(realm, c.x, c.y, 1).value, c.less) << to_str(c.x);
    Value nan = num(NAN);
    // With NaN all four operators are false, so <= cannot be computed as the opposite of >.
    for (uint32_t code : {interp::OP_LT, interp::OP_GT, interp::OP_LE, interp::OP_GE}) {
        EXPECT_EQ(op(code, nan, val::smi_new(1)), boolean(false));
        EXPECT_EQ(op(code, val::smi_new(1), nan), boolean(false));
    }
    EXPECT_EQ(op(interp::OP_LE, val::smi_new(2), val::smi_new(2)), boolean(true));
    EXPECT_EQ(op(interp::OP_GT, s("b"), s("a")), boolean(true));
    // With the left-first flag clear, y converts first.
    JsObj* a = object();
    put(a, "valueOf", native(N_FORTY_TWO));
    JsObj* b = object();
    put(b, "valueOf", native(N_FIVE_Y));
    log.clear();
    // The values are 42 and 5, so 42 < 5 gives 0, and the log shows that the second operand was
    // converted first. This flag lets an operator swap its operands and still convert them in
    // source order.
    EXPECT_EQ(interp::compare_values(realm, val::as_value(a), val::as_value(b), 0).value, 0);
    EXPECT_EQ(log, "yv");
    log.clear();
    EXPECT_EQ(op(interp::OP_GT, val::as_value(a), val::as_value(b)), boolean(true));
    EXPECT_EQ(log, "vy");  // a > b still converts a first
}

TEST_F(Interp, AdditionAndTypeof) {
    EXPECT_EQ(to_str(op(interp::OP_ADD, s("a"), val::smi_new(1))), "a1");
    EXPECT_EQ(to_str(op(interp::OP_ADD, val::smi_new(1), s("a"))), "1a");
    JsObj* o = object();
    put(o, "toString", native(N_STR));
    // An object with only toString turns the addition into string concatenation, because the
    // choice is made after both sides are converted to primitives.
    EXPECT_EQ(to_str(op(interp::OP_ADD, val::smi_new(1), val::as_value(o))), "1str");
    // Without a string on either side the values are added as numbers: true is 1 and null is 0.
    EXPECT_EQ(op(interp::OP_ADD, boolean(true), null()), val::smi_new(1));
    EXPECT_TRUE(std::isnan(val::num_value(op(interp::OP_ADD, undef(), val::smi_new(1)))));
    EXPECT_EQ(to_str(op(interp::OP_ADD, num(0.5), num(0.25))), "0.75");

    JsObj* fn = val::as_obj(native(N_THIS));
    JsObj* cls = object();
    cls->cls = val::CLS_CLASS;
    JsObj* proxy = object();
    proxy->cls = val::CLS_PROXY;
    JsObj* callable_proxy = object();
    callable_proxy->cls = val::CLS_PROXY;
    // A proxy counts as a function only if it carries the callable flag, so this one differs from
    // the plain proxy above in a single bit.
    callable_proxy->flags |= val::OBJ_CALLABLE;
    // No limbs at all stand for a BigInt zero.
    Result<val::JsBigInt*> big = val::bigint_new(realm, nullptr, 0);
    struct Case {
        Value v;
        const char* want;
    } cases[] = {
        {0, "undefined"},          {undef(), "undefined"},           {val::realm_gap(realm), "undefined"},
        {null(), "object"},        {boolean(false), "boolean"},      {val::smi_new(3), "number"},
        {num(0.5), "number"},      {s(""), "string"},                {val::as_value(val::realm_well_known(realm, 0)), "symbol"},
        {val::as_value(big.value), "bigint"}, {val::as_value(object()), "object"}, {val::as_value(fn), "function"},
        {val::as_value(cls), "function"}, {val::as_value(proxy), "object"}, {val::as_value(callable_proxy), "function"},
    };
    for (const Case& c : cases) EXPECT_EQ(text(interp::js_typeof(realm, c.v).value), c.want);
}

// ---- Operators ----------------------------------------------------------------------------------

TEST_F(Interp, SmallIntegerFastPathsAndTheirOverflow) {
    // The rows show the range: MAX + 1 is 4503599627370496, 2 to the 52nd, and MIN is its
    // negative. A result that leaves the range, or is -0, needs the other number representation.
    const int64_t MAX = val::SMI_MAX, MIN = val::SMI_MIN;
    struct Case {
        uint32_t code;
        int64_t x, y;
        double want;
        // Whether the result itself is expected to be a small integer. The bounds are not
        // symmetric: 67108864 times 67108864 is one too large, while the negative product is
        // exactly MIN and still fits.
        bool smi;
    } cases[] = {
        {interp::OP_ADD, MAX, 1, 4503599627370496.0, false},
        {interp::OP_ADD, -MAX, -1, -4503599627370496.0, true},
        {interp::OP_SUB, MIN, 1, -4503599627370497.0, false},
        {interp::OP_MUL, 0, -5, -0.0, false},
        {interp::OP_MUL, -5, 0, -0.0, false},
        {interp::OP_MUL, 0, 5, 0.0, true},
        {interp::OP_MUL, 67108865, 67108865, 4503599761588225.0, false},
        {interp::OP_MUL, 67108864, 67108864, 4503599627370496.0, false},
        {interp::OP_MUL, 67108864, -67108864, -4503599627370496.0, true},
        {interp::OP_MUL, MAX, MAX, double(MAX) * double(MAX), false},
        {interp::OP_MOD, -7, 2, -1.0, true},
        {interp::OP_MOD, 7, -2, 1.0, true},
        {interp::OP_MOD, -4, 2, -0.0, false},
        {interp::OP_DIV, 1, 0, INFINITY, false},
        {interp::OP_DIV, 6, 3, 2.0, true},
        {interp::OP_SHL, 1, 31, -2147483648.0, true},
        {interp::OP_SHL, 1, 33, 2.0, true},
        {interp::OP_SAR, -8, 1, -4.0, true},
        {interp::OP_SAR, -8, 33, -4.0, true},
        {interp::OP_SHR, -1, 0, 4294967295.0, true},
        {interp::OP_SHR, -8, 1, 2147483644.0, true},
        {interp::OP_AND, 4294967296 + 5, 3, 1.0, true},
        {interp::OP_OR, 0x7FFFFFFF, 0x80000000, -1.0, true},
        {interp::OP_XOR, -1, 1, -2.0, true},
        {interp::OP_POW, 2, 10, 1024.0, true},
    };
    for (const Case& c : cases) {
        Value r = op(c.code, val::smi_new(c.x), val::smi_new(c.y));
        EXPECT_EQ(val::is_smi(r), c.smi) << c.code << " " << c.x << " " << c.y;
        // Compared by bits, so that 0 * -5 must give -0 and not just something equal to zero.
        // Shift counts use their low five bits, so a shift by 33 acts like a shift by 1.
        EXPECT_TRUE(same_bits(val::num_value(r), c.want)) << c.code << " " << c.x << " " << c.y << " gave "
                                                          << val::num_value(r);
    }
    // The fast functions answer the raw word 0 when they cannot give the result, and the caller
    // then takes the general path. That happens on overflow, for -0, for an operand that is no
    // small integer, and for an operator outside their group.
    EXPECT_EQ(interp::smi_add_schnell(val::smi_new(MAX), val::smi_new(1)), 0u);
    EXPECT_EQ(interp::smi_add_schnell(val::smi_new(2), val::smi_new(3)), val::smi_new(5));
    EXPECT_EQ(interp::smi_sub_schnell(val::smi_new(MIN), val::smi_new(1)), 0u);
    EXPECT_EQ(interp::smi_mul_schnell(val::smi_new(0), val::smi_new(-1)), 0u);
    EXPECT_EQ(interp::smi_mul_schnell(val::smi_new(6), val::smi_new(7)), val::smi_new(42));
    // -1 is read as 4294967295, and shifting that right by 28 leaves 15.
    EXPECT_EQ(interp::smi_bit_schnell(interp::OP_SHR, val::smi_new(-1), val::smi_new(28)), val::smi_new(15));
    EXPECT_EQ(interp::smi_bit_schnell(interp::OP_ADD, val::smi_new(1), val::smi_new(1)), 0u);
    EXPECT_EQ(interp::smi_add_schnell(num(0.5), val::smi_new(1)), 0u);

    // The general path converts: strings, booleans, objects.
    EXPECT_EQ(op(interp::OP_SUB, s("10"), boolean(true)), val::smi_new(9));
    // The left side is truncated to 1 and the text becomes 3, so the result is 1 << 3, which is 8.
    EXPECT_EQ(op(interp::OP_SHL, num(1.9), s("3")), val::smi_new(8));
    EXPECT_EQ(op(interp::OP_SHR, num(-1.0), num(32.0)), num(4294967295.0));
    EXPECT_TRUE(same_bits(val::num_value(op(interp::OP_MUL, num(-0.0), val::smi_new(0))), -0.0));
    // Unary operators.
    auto unary = [&](uint32_t code, Value v) { return interp::unary_op(realm, code, v).value; };
    EXPECT_TRUE(same_bits(val::num_value(unary(interp::UOP_NEG, val::smi_new(0))), -0.0));
    // MIN has no positive counterpart in the small integer range, so its negation has to leave
    // that representation.
    EXPECT_TRUE(same_bits(val::num_value(unary(interp::UOP_NEG, val::smi_new(MIN))), 4503599627370496.0));
    EXPECT_EQ(unary(interp::UOP_BITNOT, val::smi_new(5)), val::smi_new(-6));
    EXPECT_EQ(unary(interp::UOP_PLUS, s(" 12 ")), val::smi_new(12));
    EXPECT_EQ(unary(interp::UOP_NOT, s("")), boolean(true));
    EXPECT_EQ(unary(interp::UOP_VOID, val::smi_new(1)), undef());
}

TEST_F(Interp, ExponentiationEdgeCases) {
    struct Case {
        // The C library's pow differs in some of these rows: it gives 1 for 1 raised to infinity,
        // where the language wants NaN. The rows with -2 show the sign for large exponents: 2000
        // is even and gives Infinity, 1025 is odd and gives -Infinity.
        double x, y, want;
    } cases[] = {
        {2, 10, 1024},          {2, -1, 0.5},          {-2, 3, -8},          {-0.0, -1, -INFINITY},
        {-INFINITY, 3, -INFINITY}, {1, INFINITY, NAN}, {-1, -INFINITY, NAN}, {0.5, INFINITY, 0},
        {2, -INFINITY, 0},      {-8, 1.0 / 3, NAN},   {-2, 2000, INFINITY}, {-2, 1025, -INFINITY},
        {-0.0, 1025, -0.0},     {-0.5, 2000, 0},      {NAN, 0, 1},          {0, 0, 1},
        {NAN, 1, NAN},          {4, 0.5, 2},          {-INFINITY, 0.5, INFINITY}, {0.0, -0.5, INFINITY},
    };
    for (const Case& c : cases) {
        double got = interp::js_pow(c.x, c.y);
        if (std::isnan(c.want)) EXPECT_TRUE(std::isnan(got)) << c.x << " ** " << c.y;
        else EXPECT_TRUE(same_bits(got, c.want)) << c.x << " ** " << c.y << " gave " << got;
    }
}

TEST_F(Interp, InAndInstanceof) {
    JsObj* o = object();
    put(o, "a", val::smi_new(1));
    EXPECT_EQ(op(interp::OP_IN, s("a"), val::as_value(o)), boolean(true));
    EXPECT_EQ(op(interp::OP_IN, s("b"), val::as_value(o)), boolean(false));
    // The type test comes before the key conversion.
    JsObj* noisy = object();
    put(noisy, "toString", native(N_STR));
    log.clear();
    // If the key were converted first, the toString of the left side would run and leave an 's' in
    // the log.
    op(interp::OP_IN, val::as_value(noisy), s("abc"));
    EXPECT_EQ(caught(), "'in' needs an object on the right");
    EXPECT_EQ(log, "");

    Value ctor = native(N_THIS);
    JsObj* proto = object();
    put(val::as_obj(ctor), "prototype", val::as_value(proto));
    // The constructor's prototype is two links up from inst, so the walk has to go beyond the
    // direct prototype.
    JsObj* inst = object_with_proto(object_with_proto(proto));
    EXPECT_EQ(op(interp::OP_INSTANCEOF, val::as_value(inst), ctor), boolean(true));
    EXPECT_EQ(op(interp::OP_INSTANCEOF, val::as_value(object()), ctor), boolean(false));
    EXPECT_EQ(op(interp::OP_INSTANCEOF, val::smi_new(1), ctor), boolean(false));
    op(interp::OP_INSTANCEOF, val::as_value(inst), val::smi_new(1));
    EXPECT_EQ(caught(), "Right hand side of 'instanceof' is not callable");
    // A plain object is no primitive, but without a call behaviour or Symbol.hasInstance it is
    // refused in the same way as a number.
    op(interp::OP_INSTANCEOF, val::as_value(inst), val::as_value(object()));
    EXPECT_EQ(caught(), "Right hand side of 'instanceof' is not callable");
    Value bad_ctor = native(N_THIS);
    put(val::as_obj(bad_ctor), "prototype", val::smi_new(3));
    // A primitive is no instance before the prototype's type is looked at; an object meets the error.
    EXPECT_EQ(op(interp::OP_INSTANCEOF, val::smi_new(1), bad_ctor), boolean(false));
    op(interp::OP_INSTANCEOF, val::as_value(inst), bad_ctor);
    EXPECT_EQ(caught(), "prototype of the constructor is not an object");
    // Symbol.hasInstance: a truthy answer counts, null falls back to the chain.
    Key hi = val::key_for_symbol(val::realm_well_known(realm, val::WK_HAS_INSTANCE));
    JsObj* checker = object();
    ASSERT_EQ(interp::define_value(realm, checker, hi, native(N_TRUTHY), 7), STATUS_OK);
    // The checker is a plain object that could not be called, and the left side is a primitive.
    // Both would normally decide the matter, but Symbol.hasInstance is asked first and its "yes"
    // is turned into true.
    EXPECT_EQ(op(interp::OP_INSTANCEOF, val::smi_new(1), val::as_value(checker)), boolean(true));
    ASSERT_EQ(interp::define_value(realm, val::as_obj(ctor), hi, null(), 7), STATUS_OK);
    EXPECT_EQ(op(interp::OP_INSTANCEOF, val::as_value(inst), ctor), boolean(true));
    // A value that is neither null nor a function is an error and does not fall back to the
    // prototype chain.
    ASSERT_EQ(interp::define_value(realm, checker, hi, val::smi_new(1), 7), STATUS_OK);
    op(interp::OP_INSTANCEOF, val::smi_new(1), val::as_value(checker));
    EXPECT_EQ(caught(), "Symbol.hasInstance is not a function");
}

// BigInts of one limb, enough to see the operators route through the installed table.
Result<uint64_t> small_big(val::Realm* realm, int64_t v) {
    // Sign and magnitude are stored apart. Zero gets an empty limb list instead of a limb holding
    // 0, matching the form that bigint_new takes for zero.
    Result<gc::GcVec*> limbs = gc::vec_new(gc::VEC_WORDS);
    if (!limbs.ok()) return {limbs.status, 0};
    uint64_t mag = uint64_t(v < 0 ? -v : v);
    if (mag != 0 && gc::vec_push(limbs.value, mag) != STATUS_OK) return {STATUS_NO_MEMORY, 0};
    Result<val::JsBigInt*> b = val::bigint_new(realm, limbs.value, v < 0 ? 1 : 0);
    return {b.status, val::as_value(b.value)};
}
int64_t big_value(uint64_t v) {
    // For zero the list is empty, and reading limb 0 is relied on to give 0. The shift test below
    // depends on this when 1 shifted right by one place leaves nothing.
    int64_t mag = int64_t(gc::vec_get(val::bigint_limbs(v), 0));
    return val::bigint_sign(v) ? -mag : mag;
}
// Built once by a function that is called on the spot, and kept for the whole run, because the
// context stores only a pointer to the table. Results go through int64_t, so the operands in the
// tests have to stay small.
const interp::BigIntOps small_ops = [] {
    interp::BigIntOps o{};
    o.bi_add = [](val::Realm* r, uint64_t a, uint64_t b) { return small_big(r, big_value(a) + big_value(b)); };
    o.bi_neg = [](val::Realm* r, uint64_t a) { return small_big(r, -big_value(a)); };
    // C++ division cuts toward zero, as BigInt division does: 7 / -2 gives -3 and -7 % 2 gives -1.
    // A zero divisor must not get this far. The operator throws "division by zero" before it calls
    // the table.
    o.bi_div = [](val::Realm* r, uint64_t a, uint64_t b) { return small_big(r, big_value(a) / big_value(b)); };
    o.bi_rem = [](val::Realm* r, uint64_t a, uint64_t b) { return small_big(r, big_value(a) % big_value(b)); };
    // The last argument picks the direction, so the caller turns a negative count into a positive
    // one the other way.
    o.bi_shl = [](val::Realm* r, uint64_t a, uint64_t n, uint8_t left) {
        return small_big(r, left ? big_value(a) << n : big_value(a) >> n);
    };
    o.bi_to_f64 = [](uint64_t a) { return double(big_value(a)); };
    o.bi_cmp = [](uint64_t a, uint64_t b) { return int32_t(big_value(a) < big_value(b) ? -1 : big_value(a) > big_value(b)); };
    // Compares magnitudes only. The signs are the caller's business.
    o.mag_cmp = [](const gc::GcVec* a, const gc::GcVec* b) {
        return int32_t(gc::vec_get(a, 0) < gc::vec_get(b, 0) ? -1 : gc::vec_get(a, 0) > gc::vec_get(b, 0));
    };
    o.bi_cmp_f64 = [](val::Realm*, uint64_t a, double d) -> Result<int32_t> {
        // The value 2 stands for "not comparable", since -1, 0 and 1 are taken by the order of the
        // two numbers.
        if (d != d) return {STATUS_OK, 2};
        double x = double(big_value(a));
        return {STATUS_OK, x < d ? -1 : x > d ? 1 : 0};
    };
    o.bi_parse = [](val::Realm* r, uint64_t s) -> Result<uint64_t> {
        // Takes plain decimal digits. Any other character answers the raw word 0, meaning the text
        // is no BigInt, which differs from the object for zero that an empty text gives.
        int64_t v = 0;
        for (uint64_t i = 0; i < val::str_len(s); i++) {
            uint32_t u = val::str_at(s, i);
            if (u < '0' || u > '9') return {STATUS_OK, 0};
            v = v * 10 + (u - '0');
        }
        return small_big(r, v);
    };
    return o;
}();

// Runs first without a table and then with small_ops, so the checks that belong to the operators
// themselves can be told apart from the arithmetic the table supplies.
TEST_F(Interp, BigIntOperatorsGoThroughTheInstalledTable) {
    Value one = small_big(realm, 1).value;
    Value seven = small_big(realm, 7).value;
    // Without the table: mixing is still refused, arithmetic is not supported.
    op(interp::OP_ADD, one, val::smi_new(1));
    EXPECT_EQ(caught(), "cannot mix a BigInt with another type");
    // The kinds match here, so the mixing error does not apply and the missing table is reported
    // instead.
    op(interp::OP_SUB, one, one);
    EXPECT_EQ(caught(), "BigInt not supported");
    to_num(one);
    EXPECT_EQ(caught(), "cannot mix a BigInt with another type");
    // Strict equality of two separate BigInt objects works by value and needs no table.
    EXPECT_TRUE(interp::strict_equals(realm, one, small_big(realm, 1).value));
    EXPECT_FALSE(interp::strict_equals(realm, one, seven));

    interp::ctx_set_bigint(realm, &small_ops);
    EXPECT_EQ(big_value(op(interp::OP_SUB, seven, one)), 6);
    EXPECT_EQ(big_value(op(interp::OP_DIV, seven, small_big(realm, -2).value)), -3);
    EXPECT_EQ(big_value(op(interp::OP_MOD, small_big(realm, -7).value, small_big(realm, 2).value)), -1);
    op(interp::OP_DIV, one, small_big(realm, 0).value);
    EXPECT_EQ(caught(), "division by zero");
    // small_ops sets no function for powers, so the exponent has to be refused before the table is
    // used.
    op(interp::OP_POW, small_big(realm, 2).value, small_big(realm, -1).value);
    EXPECT_EQ(caught(), "a negative exponent");
    op(interp::OP_SHL, one, small_big(realm, 1000001).value);
    EXPECT_EQ(caught(), "the shift is much too large");
    // A left shift by -1 is a right shift by 1, so 1 becomes 0. In the same way a right shift by
    // -3 on the next line gives 1 << 3, which is 8.
    EXPECT_EQ(big_value(op(interp::OP_SHL, one, small_big(realm, -1).value)), 0);
    EXPECT_EQ(big_value(op(interp::OP_SAR, one, small_big(realm, -3).value)), 8);
    op(interp::OP_SHR, one, small_big(realm, 0).value);
    EXPECT_EQ(caught(), "BigInts have no unsigned right shift");
    op(interp::OP_SUB, one, val::smi_new(1));
    EXPECT_EQ(caught(), "cannot mix a BigInt with another type");
    EXPECT_EQ(interp::loose_equals(realm, s("1"), one).value, 1);
    // A text that does not parse as a BigInt makes the two unequal and does not throw. In an
    // ordered comparison it makes the answer undefined, -1.
    EXPECT_EQ(interp::loose_equals(realm, s("1.5"), one).value, 0);
    EXPECT_EQ(interp::loose_equals(realm, s(""), small_big(realm, 0).value).value, 1);
    EXPECT_EQ(interp::loose_equals(realm, num(0.5), small_big(realm, 0).value).value, 0);
    EXPECT_EQ(interp::compare_values(realm, one, s("2"), 1).value, 1);
    EXPECT_EQ(interp::compare_values(realm, one, s("x"), 1).value, -1);
    EXPECT_EQ(op(interp::OP_GE, one, s("x")), boolean(false));
    EXPECT_EQ(interp::compare_values(realm, val::smi_new(3), seven, 1).value, 1);
    interp::ctx_set_bigint(realm, nullptr);
}

TEST_F(Interp, OwnKeysEnumerabilityAndConstructors) {
    JsObj* o = object();
    put(o, "b", val::smi_new(1));
    // Attributes 5 are the default 7 without the enumerable bit.
    put(o, "hidden", val::smi_new(1), 5);
    Result<gc::GcVec*> keys = interp::own_string_keys_v(realm, o);
    ASSERT_TRUE(keys.ok());
    // The key list also holds properties that are not enumerable, so a caller that wants only
    // visible ones has to ask own_enumerable_v for each key.
    EXPECT_EQ(gc::vec_len(keys.value), 2u);
    EXPECT_EQ(interp::own_enumerable_v(realm, o, key("b")).value, 1);
    EXPECT_EQ(interp::own_enumerable_v(realm, o, key("hidden")).value, 0);
    // On an ordinary object a missing key answers 1, whereas the proxy test below gets 0 when
    // there is no descriptor.
    EXPECT_EQ(interp::own_enumerable_v(realm, o, key("absent")).value, 1);

    JsObj* plain = val::as_obj(native(N_THIS));
    EXPECT_EQ(interp::is_constructor(val::as_value(plain)), 0);
    JsObj* ctor = val::as_obj(native(N_THIS));
    ctor->flags |= val::FN_CONSTRUCTOR;
    JsObj* bound = object();
    bound->cls = val::CLS_BOUND;
    // The target of a bound function sits in slot_b and decides whether the bound function is a
    // constructor. The store goes through gc::set with the owning object, not through a plain
    // assignment.
    gc::set(bound, &bound->slot_b, val::as_value(ctor));
    EXPECT_EQ(interp::is_constructor(val::as_value(bound)), 1);
    gc::set(bound, &bound->slot_b, val::as_value(plain));
    EXPECT_EQ(interp::is_constructor(val::as_value(bound)), 0);
    JsObj* cls = object();
    cls->cls = val::CLS_CLASS;
    EXPECT_EQ(interp::is_constructor(val::as_value(cls)), 1);
    EXPECT_EQ(interp::is_constructor(val::smi_new(1)), 0);
}

}  // namespace

namespace {

// A Proxy handler that answers every operation in a fixed way and records the codes it saw.
struct FakeProxy {
    // Read by the interpreter as a ProxyHook, so the function pointer stays in front and the
    // fake's own data follows it.
    interp::ProxyFn code;
    std::string* ops;
    Key yes;
};

Result<uint64_t> fake_proxy(val::Realm* realm, uint32_t op, JsObj*, uint64_t key, uint64_t value, uint64_t,
                            interp::Args*, uint64_t* out, const interp::ProxyHook* self) {
    const FakeProxy* p = reinterpret_cast<const FakeProxy*>(self);
    // Writes each operation code as one character counted from '0', so a whole sequence can be
    // compared as a short string.
    p->ops->push_back(char('0' + op));
    switch (op) {
        // Some operations answer through the returned value, like this one, and others through
        // *out, with undefined returned.
        case interp::PROXY_GET: return {STATUS_OK, val::smi_new(99)};
        case interp::PROXY_HAS: *out = key == p->yes; break;
        // The middle entry is a number, which no key list may contain. It is there to show that
        // the reader skips it and keeps "k1" and "k2" in order.
        case interp::PROXY_OWN_KEYS: {
            Result<JsObj*> a = val::array_new(realm);
            Result<val::JsStr*> s1 = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("k1"), 2);
            Result<val::JsStr*> s2 = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("k2"), 2);
            (void)val::elems_push(realm, a.value, val::as_value(s1.value));
            (void)val::elems_push(realm, a.value, val::smi_new(1));
            (void)val::elems_push(realm, a.value, val::as_value(s2.value));
            a.value->length = 3;
            return {STATUS_OK, val::as_value(a.value)};
        }
        case interp::PROXY_DEFINE: *out = val::is_object(value); break;
        // For this code the value argument is the address of a PropDesc record and not a script
        // value. The definition is accepted only if the record describes a complete data property
        // with the value 1, which is what the test writes.
        case interp::PROXY_DEFINE_REC: {
            const interp::PropDesc* d = reinterpret_cast<const interp::PropDesc*>(value);
            *out = d->has == interp::PD_FULL_DATA && d->value == val::smi_new(1);
            break;
        }
        // A null prototype ends the walk of instanceof at the proxy.
        case interp::PROXY_GET_PROTO: return {STATUS_OK, val::realm_null(realm)};
        // Refuses whatever is left, including set and delete. For PROXY_OWN_REC the 0 means that
        // there is no own property.
        default: *out = 0; break;
    }
    return {STATUS_OK, val::realm_undefined(realm)};
}

// Web Storage hooks: the set hook takes keys named "stored" itself; the sync hook can fail.
struct FakeStorage {
    // The function pointer is first again, because the context sees the struct as a
    // StorageSetHook. The counter lies outside, since the hook is passed as const.
    interp::StorageSetFn code;
    Key stored;
    int* sets;
};
Result<uint8_t> fake_storage_set(val::Realm*, JsObj*, uint64_t key, uint64_t, uint8_t* handled,
                                 const interp::StorageSetHook* self) {
    const FakeStorage* s = reinterpret_cast<const FakeStorage*>(self);
    (*s->sets)++;
    *handled = key == s->stored;
    // The 1 is the result of the write and counts only if the hook set handled. Otherwise the
    // interpreter goes on with its normal write.
    return {STATUS_OK, 1};
}
// Simulates an engine failure. It has to come out as a status and not as a script throw.
Result<uint8_t> failing_sync(val::Realm*, JsObj*, const interp::StorageSyncHook*) { return {STATUS_NO_MEMORY, 0}; }
const interp::StorageSyncHook failing_sync_rec{failing_sync};

}  // namespace

TEST_F(Interp, ProxyOperationsGoThroughTheHook) {
    std::string ops;
    FakeProxy handler{&fake_proxy, &ops, key("yes")};
    ctx.proxy_hook = reinterpret_cast<const interp::ProxyHook*>(&handler);
    JsObj* p = object();
    p->cls = val::CLS_PROXY;
    Value pv = val::as_value(p);
    // The proxy is only the prototype here, so the read has to switch to the hook in the middle of
    // the chain.
    JsObj* child = object_with_proto(p);
    EXPECT_EQ(get(val::as_value(child), "anything"), val::smi_new(99));
    EXPECT_EQ(interp::has_prop(realm, pv, key("yes")).value, 1);
    EXPECT_EQ(interp::has_prop(realm, pv, key("no")).value, 0);
    EXPECT_EQ(interp::delete_prop(realm, pv, key("a"), 0).value, 0);
    // The hook's refusal is the same as on the line before. The throw flag alone turns it into a
    // TypeError.
    EXPECT_EQ(interp::delete_prop(realm, pv, key("a"), 1).value, 0);
    EXPECT_EQ(caught(), "Cannot delete a non configurable property");
    EXPECT_EQ(interp::set_prop(realm, pv, key("a"), val::smi_new(1), 1).value, 0);
    EXPECT_EQ(caught(), "Cannot assign to a read only property");
    // A Proxy receiver defines through its [[GetOwnProperty]] and [[DefineOwnProperty]] on records;
    // with no own property the definition is a fresh data property.
    ops.clear();
    // Accepted because the record lookup reports no own property and the record that follows is a
    // full data property holding 1. The codes on the next line prove that exactly these two
    // operations ran, in this order.
    EXPECT_EQ(interp::set_on_receiver(realm, pv, key("a"), val::smi_new(1), 1).value, 1);
    EXPECT_EQ(ops, std::string(1, char('0' + interp::PROXY_OWN_REC)) + char('0' + interp::PROXY_DEFINE_REC));
    Result<gc::GcVec*> keys = interp::own_string_keys_v(realm, p);
    ASSERT_TRUE(keys.ok());
    ASSERT_EQ(gc::vec_len(keys.value), 2u);  // the number is skipped
    EXPECT_EQ(gc::vec_get(keys.value, 0), key("k1"));
    EXPECT_EQ(gc::vec_get(keys.value, 1), key("k2"));
    EXPECT_EQ(interp::own_enumerable_v(realm, p, key("a")).value, 0);  // no descriptor
    // The native function has no "prototype" property, so the check of its type throws and the
    // value is the undefined placeholder.
    EXPECT_EQ(op(interp::OP_INSTANCEOF, pv, native(N_THIS)), undef());
    EXPECT_EQ(caught(), "prototype of the constructor is not an object");
    // IsArray follows Proxy targets.
    JsObj* outer = object();
    outer->cls = val::CLS_PROXY;
    // slot_b holds the target of a proxy. The outer proxy points to p, which has no array behind
    // it yet, so the answer is false. Once p gets an array as its target, the same question is
    // answered with true through two proxies.
    gc::set(outer, &outer->slot_b, pv);
    EXPECT_FALSE(interp::is_array(val::as_value(outer)));
    gc::set(p, &p->slot_b, val::as_value(val::array_new(realm).value));
    EXPECT_TRUE(interp::is_array(val::as_value(outer)));

    // The descriptor object of a fresh definition.
    Result<uint64_t> d = interp::value_descriptor(realm, val::smi_new(4), 1);
    EXPECT_EQ(get(d.value, "value"), val::smi_new(4));
    EXPECT_EQ(get(d.value, "configurable"), boolean(true));
    EXPECT_EQ(val::obj_key_count(val::as_obj(d.value)), 4u);
    // With the flag at 0 the descriptor has a single property instead of four, as for a change of
    // value on a property that already exists.
    EXPECT_EQ(val::obj_key_count(val::as_obj(interp::value_descriptor(realm, 0, 0).value)), 1u);
}

TEST_F(Interp, WebStorageHooksRunBeforeTheWalk) {
    int sets = 0;
    FakeStorage storage{&fake_storage_set, key("stored"), &sets};
    ctx.storage_set_hook = reinterpret_cast<const interp::StorageSetHook*>(&storage);
    JsObj* o = object();
    Value ov = val::as_value(o);
    // The hook reports this key as handled, so the write succeeds without making a property on the
    // object.
    EXPECT_EQ(interp::set_prop(realm, ov, key("stored"), val::smi_new(1), 1).value, 1);
    EXPECT_FALSE(val::obj_has_own(o, key("stored")));
    EXPECT_EQ(interp::set_prop(realm, ov, key("plain"), val::smi_new(1), 1).value, 1);
    EXPECT_TRUE(val::obj_has_own(o, key("plain")));
    // The hook was asked for both writes, including the one it did not take.
    EXPECT_EQ(sets, 2);
    ctx.storage_sync_hook = &failing_sync_rec;
    // The sync hook runs before the lookup, and its failure ends the read with its own status,
    // although the property is there.
    EXPECT_EQ(interp::get_prop(realm, ov, key("plain")).status, STATUS_NO_MEMORY);
    EXPECT_EQ(interp::has_prop(realm, ov, key("plain")).status, STATUS_NO_MEMORY);
    // The sync stub comes back, so the failure of the delete below can only come from the dirty
    // hook.
    ctx.storage_sync_hook = &interp::storage_sync_stub_rec;
    ctx.storage_dirty_hook = &failing_sync_rec;
    EXPECT_EQ(interp::delete_prop(realm, ov, key("plain"), 1).status, STATUS_NO_MEMORY);
    // The dirty hook fails before anything is removed, so the property has to be still present.
    EXPECT_TRUE(val::obj_has_own(o, key("plain")));
}

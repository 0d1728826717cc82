// The bytecode executor on hand-built instruction sequences: loads and small-integer arithmetic
// at the range edges, jumps and budget steps, try levels and unwinding, direct calls, the inline
// caches (fill, hit, miss and the flush after every collection) and for-of iterators taken one
// value at a time and closed on early exits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "foundation/gc.h"
#include "js/bytecode/bc.h"
#include "js/bytecode/interp_bc.h"
#include "js/js_host.h"
#include "js/value/val.h"

namespace {

using namespace bc;
using interp::ST_NORMAL;
using interp::ST_RETURN;
using interp::ST_THROW;

constexpr int64_t MAX = val::SMI_MAX;
constexpr int64_t MIN = val::SMI_MIN;

class BcExec : public ::testing::Test {
public:
    void SetUp() override {
        h = js_host::host_open(1);
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(js_host::host_new_realm(*h));
        realm = h->realm;
        st = &h->bcs;
        ASSERT_EQ(h->ctx.bc, st);
    }
    void TearDown() override {
        gc::set_stress(0);
        js_host::host_close(h);
    }

    uint32_t emit(uint32_t op, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t imm = 0) {
        uint32_t at = uint32_t(st->code.len);
        mem::cp_push(st->code, bc_insn_word(op, a, b, c));
        mem::cp_push(st->code, imm);
        return at;
    }
    // Attaches a fresh inline-cache slot to the instruction.
    uint32_t cache(uint32_t insn) {
        Result<uint32_t> s = ic_new_slot(*st);
        EXPECT_TRUE(s.ok());
        EXPECT_EQ(bc_set_ic(*st, insn, s.value), STATUS_OK);
        return s.value;
    }
    void patch(uint32_t insn, uint32_t imm) { st->code.ptr[insn + 1] = imm; }
    uint32_t here() const { return uint32_t(st->code.len); }
    uint32_t konst(uint64_t v) {
        Result<uint32_t> k = bc_const_add(realm, v);
        EXPECT_TRUE(k.ok());
        return k.value;
    }
    uint64_t num(double d) {
        Result<val::Value> v = val::realm_num(realm, d);
        EXPECT_TRUE(v.ok());
        return v.value;
    }
    uint64_t key(const char* s) {
        Result<uint64_t> id = val::intern_ascii(realm, reinterpret_cast<const uint8_t*>(s), std::strlen(s));
        EXPECT_TRUE(id.ok());
        return (id.value + 1) << 1;
    }
    uint64_t run(uint32_t start, const uint64_t* args = nullptr, uint64_t argc = 0) {
        h->ctx.state = ST_NORMAL;
        Result<uint64_t> r = interp::bc_exec_n(realm, start, args, argc, realm->global_env, 16, 0, 0, 0);
        EXPECT_TRUE(r.ok());
        return r.value;
    }
    void script(const std::string& text) {
        js_host::Outcome o = js_host::host_run_script(*h, text);
        ASSERT_EQ(o.end, js_host::End::COMPLETED) << o.message;
    }
    uint64_t global(const char* name) {
        Result<uint64_t> v = interp::get_prop(realm, val::as_value(realm->global), key(name));
        EXPECT_TRUE(v.ok());
        return v.value;
    }
    std::string message_of(uint64_t err) {
        std::string name, msg;
        js_host::host_describe(*h, err, name, msg);
        return name + ": " + msg;
    }

    js_host::Host* h = nullptr;
    val::Realm* realm = nullptr;
    BcState* st = nullptr;
};

TEST_F(BcExec, TableStartsWithAHaltAndGrowsPerBodyTables) {
    EXPECT_EQ(st->code.len, 2u);
    EXPECT_EQ(st->code.ptr[0], 0u);
    EXPECT_EQ(bc_entry_of(*st, 5000), 0u);
    ASSERT_EQ(bc_set_entry(*st, 1000, 2, 7), STATUS_OK);
    EXPECT_EQ(bc_entry_of(*st, 999), 0u);
    EXPECT_EQ(bc_nregs_of(*st, 1000), 7u);
    ASSERT_EQ(bc_set_grund2(*st, 3, 9), STATUS_OK);
    ASSERT_EQ(bc_set_grund(*st, 3, 300), STATUS_OK);
    EXPECT_EQ(bc_grund_of(*st, 3), 44u);
    EXPECT_EQ(bc_grund2_of(*st, 3), 9u);
    ASSERT_EQ(bc_hot_bump(*st, 4, HOT_CAP - 1), STATUS_OK);
    ASSERT_EQ(bc_hot_bump(*st, 4, 1), STATUS_OK);
    ASSERT_EQ(bc_hot_bump(*st, 4, 1), STATUS_OK);
    EXPECT_EQ(bc_hot_of(*st, 4), HOT_CAP);
    EXPECT_EQ(bc_ic_of(*st, 40), NO_IC);
    uint32_t s = cache(40);
    EXPECT_EQ(st->ic_index.ptr[40], s + 1);
    EXPECT_EQ(ic_read(*st, s, 8 * (uint32_t(st->ic_slot_count) - s)), 0u);
    EXPECT_EQ(bc_tafel_vollstaendig(), 1u);
    EXPECT_EQ(bc_effekt(OP_LAST + 1), 3u);
    EXPECT_EQ(bc_effekt(OP_FWDAPPLY), 1u);
    EXPECT_EQ(bc_schreibt_a(OP_BIND), 0u);
}

// The per-node and per-instruction tables grow in strides whose pages are mapped ahead: records
// made far apart (a world that has parsed millions of nodes), and cache slots attached one by one
// across many strides, read back exactly, and everything between them reads 0.
TEST_F(BcExec, TablesGrownFarAndInStepsReadBackExactly) {
    const uint32_t bodies[] = {7, 16383, 16385, 70000, 1u << 20, (1u << 21) + 3, 3000000};
    for (uint32_t i = 0; i < 7; i++) ASSERT_EQ(bc_set_entry(*st, bodies[i], 100 + i, i + 1), STATUS_OK);
    for (uint32_t i = 0; i < 7; i++) {
        EXPECT_EQ(bc_entry_of(*st, bodies[i]), 100 + i) << bodies[i];
        EXPECT_EQ(bc_nregs_of(*st, bodies[i]), i + 1) << bodies[i];
        EXPECT_EQ(bc_entry_of(*st, bodies[i] + 1), 0u) << bodies[i];
    }
    EXPECT_EQ(bc_entry_of(*st, 2999999), 0u);
    EXPECT_LE(st->body_ix.len, st->body_ix.cap);
    for (uint32_t insn = 2; insn < 200000; insn += 2) {
        Result<uint32_t> slot = ic_new_slot(*st);
        ASSERT_EQ(slot.status, STATUS_OK);
        ASSERT_EQ(bc_set_ic(*st, insn, slot.value), STATUS_OK);
    }
    const uint32_t first = bc_ic_of(*st, 2);
    for (uint32_t insn = 2; insn < 200000; insn += 2) {
        ASSERT_EQ(bc_ic_of(*st, insn), first + (insn - 2) / 2) << insn;
        ASSERT_EQ(bc_ic_of(*st, insn + 1), NO_IC) << insn;
    }
    EXPECT_EQ(ic_read(*st, first, 8 * (uint32_t(st->ic_slot_count) - first)), 0u);
}

struct ArithCase {
    const char* what;
    uint32_t op;
    uint32_t imm;
    double x, y;
    double want;
    bool small;  // the result is a small-integer word
};

TEST_F(BcExec, ArithmeticAtTheSmallIntegerEdges) {
    const ArithCase cases[] = {
        {"add stays small at the top", OP_ADD, 0, double(MAX - 1), 1, double(MAX), true},
        {"add leaves the range", OP_ADD, 0, double(MAX), 1, 4503599627370496.0, false},
        {"sub stays small at the bottom", OP_SUB, 0, double(MIN + 1), 1, double(MIN), true},
        {"sub leaves the range", OP_SUB, 0, double(MIN), 1, -4503599627370497.0, false},
        {"mul of small integers", OP_MUL, 0, 6, 7, 42, true},
        {"mul giving -0 is boxed", OP_MUL, 0, 0, -5, -0.0, false},
        {"mul overflowing", OP_MUL, 0, 4294967296.0, 4294967296.0, 18446744073709551616.0, false},
        {"bin shift", OP_BIN, interp::OP_SHL, 1, 31, -2147483648.0, true},
        {"bin division", OP_BIN, interp::OP_DIV, 7, 2, 3.5, false},
        {"add of two boxes", OP_ADD, 0, 0.5, 0.25, 0.75, false},
        {"add of boxes giving an integer is small", OP_ADD, 0, 0.5, 0.5, 1, true},
        {"sub of a box and a small integer", OP_SUB, 0, 2.5, 1, 1.5, false},
        {"sub of boxes giving -0 stays boxed", OP_SUB, 0, -0.0, 0, -0.0, false},
        {"mul of a box giving an integer", OP_MUL, 0, 2.5, 4, 10, true},
        {"mul of a box giving -0", OP_MUL, 0, -2.5, 0, -0.0, false},
        {"mul at the small-integer top", OP_MUL, 0, double(MAX), 1, double(MAX), true},
        {"mul past the small-integer range", OP_MUL, 0, double(MAX), 2, double(MAX) * 2, false},
        {"bin remainder of small integers", OP_BIN, interp::OP_MOD, 7, 3, 1, true},
        {"bin remainder keeps the dividend's sign", OP_BIN, interp::OP_MOD, -7, 3, -1, true},
        {"bin remainder of a negative multiple is -0", OP_BIN, interp::OP_MOD, -6, 3, -0.0, false},
        {"bin remainder of boxes", OP_BIN, interp::OP_MOD, 5.5, 2, 1.5, false},
    };
    for (const ArithCase& t : cases) {
        uint32_t start = emit(OP_LDK, 1, 0, 0, konst(num(t.x)));
        emit(OP_LDK, 2, 0, 0, konst(num(t.y)));
        emit(t.op, 3, 1, 2, t.imm);
        emit(OP_HALT, 3);
        uint64_t r = run(start);
        EXPECT_EQ(val::is_smi(r), t.small) << t.what;
        double got = val::num_value(r);
        EXPECT_EQ(got, t.want) << t.what;
        EXPECT_EQ(std::signbit(got), std::signbit(t.want)) << t.what;
    }
}

// An operand marked fresh in the immediate of add, sub or mul lends its box to a number result
// that needs one; a small-integer result, a small-integer operand and an unmarked one keep their
// words as they were.
TEST_F(BcExec, AnOperandMarkedFreshTakesTheResultInItsBox) {
    const double nan = std::nan("");
    struct FreshCase {
        const char* what;
        uint32_t op, fresh;
        double x, y, want;
        int lent;  // 1 x's box holds the result, 2 y's, 0 neither
    };
    const FreshCase cases[] = {
        {"add into the left box", OP_ADD, ARITH_FRESH_B, 0.5, 0.25, 0.75, 1},
        {"mul into the right box", OP_MUL, ARITH_FRESH_C, 0.5, 2.5, 1.25, 2},
        {"the left one first when both are marked", OP_SUB, ARITH_FRESH_B | ARITH_FRESH_C, 0.5, 0.25, 0.25, 1},
        {"an integer result stays small", OP_ADD, ARITH_FRESH_B | ARITH_FRESH_C, 0.5, 0.5, 1, 0},
        {"a small-integer operand has no box", OP_SUB, ARITH_FRESH_B, 3, 0.5, 2.5, 0},
        {"the other operand's box when the marked one is small", OP_SUB, ARITH_FRESH_B | ARITH_FRESH_C, 3, 0.5, 2.5, 2},
        {"-0 goes into the box", OP_MUL, ARITH_FRESH_B, -0.5, 0, -0.0, 1},
        {"NaN goes into the box", OP_ADD, ARITH_FRESH_C, 0.5, nan, nan, 2},
        {"unmarked operands keep their boxes", OP_ADD, 0, 0.5, 0.25, 0.75, 0},
    };
    for (const FreshCase& t : cases) {
        const uint64_t x = num(t.x), y = num(t.y);
        uint32_t start = emit(OP_LDK, 1, 0, 0, konst(x));
        emit(OP_LDK, 2, 0, 0, konst(y));
        emit(t.op, 3, 1, 2, t.fresh);
        emit(OP_HALT, 3);
        const uint64_t r = run(start);
        const double got = val::num_value(r);
        EXPECT_TRUE(got == t.want || (std::isnan(got) && std::isnan(t.want))) << t.what;
        EXPECT_EQ(std::signbit(got), std::signbit(t.want)) << t.what;
        EXPECT_EQ(r == x, t.lent == 1) << t.what;
        EXPECT_EQ(r == y, t.lent == 2) << t.what;
        if (t.lent != 1) EXPECT_TRUE(val::num_value(x) == t.x) << t.what;
        if (t.lent != 2) EXPECT_TRUE(val::num_value(y) == t.y || std::isnan(t.y)) << t.what;
    }
}

// What the compiler marks fresh: only a number an arithmetic node of the operand itself just
// made, so variables, constants, the comma operator, conversions by valueOf and kept
// intermediates read as before, in expressions and in compound assignments.
TEST_F(BcExec, FreshResultsNeverReachAVisibleValue) {
    script(R"(
        var out = [];
        function f(q) {
            var t = 0.5, u = (t * 3) + 1, k = 2.5, o = { valueOf: function () { return k; } };
            out.push(t, u, (o * 1) + 1.25, k);
            var b = 1.5; out.push((0, b) + 1, b);
            var x = 0.1, y = 0.2, z = 0.3;
            out.push(((x * y) + z) * q, x, y, z, 1 / ((x - x) * -1), (x / 0) - 1, (0.25 * 4) + 1);
            var s = q * 1.5, v = (q * 1.5) + s; out.push(s, v);
            var a = [];
            for (var i = 0; i < 4; i++) a[i] = (i * 0.5 + 0.25) * 1.5;
            out.push(a.join());
            var c = 0.5, arr = [0.25, 0.5], d = 1.5;
            for (var i = 0; i < 3; i++) { c += d * 0.5; arr[i & 1] += d * 0.25; arr[1] -= (d / 3) * 2; }
            out.push(c, d, arr.join(), (0.5 * 1) + "x", (2n * 3n) + 1n);
            return out.join("|");
        }
        var got = f(7);
        var ok = got === "0.5|2.5|3.75|2.5|2.5|1.5|2.24|0.1|0.2|0.3|-Infinity|Infinity|2|10.5|21|" +
            "0.375,1.125,1.875,2.625|2.75|1.5|1,-2.125|0.5x|7";
    )");
    EXPECT_EQ(global("ok"), val::realm_bool(realm, 1)) << message_of(global("got"));
}

// A negation's number is fresh too: its consumer may take the box, while the negated variable,
// the valueOf result, a BigInt and -0 read as before.
TEST_F(BcExec, NegationsLendOnlyTheirOwnBoxes) {
    script(R"(
        function f(q) {
            var m = 0.75, k = 2.5, o = { valueOf: function () { return k; } }, acc = 0, out = [];
            out.push(-m * 2, m, (-o) * 4, k, -(m * 2) * 3, (-q) * 0.5 + -m, m, (-2n) * 3n);
            for (var i = 0; i < 3; i++) acc = -m * 2 + acc;
            out.push(acc, m, 1 / (-(q - q) * 1), -"0.5" * 2, -m - -k, m, k, (+m) * 2, m);
            return out.join("|");
        }
        var got = f(7) + "/" + f(7);
        var one = "-1.5|0.75|-10|2.5|-4.5|-4.25|0.75|-6|-4.5|0.75|-Infinity|-1|1.75|0.75|2.5|1.5|0.75";
        var ok = got === one + "/" + one;
    )");
    EXPECT_EQ(global("ok"), val::realm_bool(realm, 1)) << message_of(global("got"));
}

// A typed array's length read skips the getter's call only while the view has no own
// properties and its chain still leads to the built-in getter.
TEST_F(BcExec, TypedArrayLengthFollowsItsChain) {
    script(R"(
        var out = [];
        function len(t) { return t.length; }
        var a = new Uint8Array(5), b = new Int16Array(0), TA = Object.getPrototypeOf(Uint8Array.prototype);
        for (var i = 0; i < 3; i++) out.push(len(a), len(b));
        class Sub extends Uint8Array {}
        out.push(len(new Sub(7)));
        var o = new Uint8Array(4); Object.defineProperty(o, "length", { value: 99 }); out.push(len(o));
        var e = new Uint8Array(2); e.foo = 1; out.push(len(e));
        Object.defineProperty(Int16Array.prototype, "length", { get: function () { return -1; }, configurable: true });
        out.push(len(b), len(a));
        delete Int16Array.prototype.length; out.push(len(b));
        var d = Object.getOwnPropertyDescriptor(TA, "length");
        Object.defineProperty(TA, "length", { get: function () { return "x" + d.get.call(this); }, configurable: true });
        out.push(len(a));
        Object.defineProperty(TA, "length", d); out.push(len(a));
        var q = new Float32Array(6); Object.setPrototypeOf(q, Array.prototype); out.push(len(q));
        Object.setPrototypeOf(Float32Array.prototype, Object.prototype); out.push(len(new Float32Array(2)));
        Object.setPrototypeOf(Float32Array.prototype, TA); out.push(len(new Float32Array(2)));
        var got = out.join();
        var ok = got === "5,0,5,0,5,0,7,99,2,-1,5,0,x5,5,0,,2";
    )");
    EXPECT_EQ(global("ok"), val::realm_bool(realm, 1)) << message_of(global("got"));
}

TEST_F(BcExec, ComparisonsIncrementsAndEquality) {
    const double nan = std::nan("");
    const uint32_t ops[] = {OP_LT, OP_LE, OP_GT, OP_GE};
    for (uint32_t op : ops) {
        uint32_t start = emit(OP_LDK, 1, 0, 0, konst(num(nan)));
        emit(OP_LDK, 2, 0, 0, konst(num(1)));
        emit(op, 3, 1, 2);
        emit(op, 4, 2, 1);
        emit(OP_BIN, 5, 3, 4, interp::OP_SEQ);  // both false: the same word
        emit(OP_HALT, 5);
        EXPECT_EQ(run(start), val::realm_bool(realm, 1)) << "NaN compares false, op " << op;
    }
    // Boxes and small integers mixed, -0 equal to 0, the infinities.
    struct CmpCase {
        double x, y;
        bool lt, le, gt, ge;
    };
    const CmpCase cmps[] = {
        {0.5, 1, true, true, false, false},     {1.5, 1.5, false, true, false, true},
        {-0.0, 0, false, true, false, true},    {3, 2.75, false, false, true, true},
        {-INFINITY, -1e308, true, true, false, false},
    };
    for (const CmpCase& t : cmps) {
        const bool want[] = {t.lt, t.le, t.gt, t.ge};
        for (uint32_t i = 0; i < 4; i++) {
            uint32_t start = emit(OP_LDK, 1, 0, 0, konst(num(t.x)));
            emit(OP_LDK, 2, 0, 0, konst(num(t.y)));
            emit(ops[i], 3, 1, 2);
            emit(OP_HALT, 3);
            EXPECT_EQ(run(start), val::realm_bool(realm, want[i])) << t.x << " op " << ops[i] << " " << t.y;
        }
    }
    // incr at 2^52 - 2 stays small; at 2^52 - 1 goes through the slow path; postfix keeps the old value.
    uint32_t start = emit(OP_LDK, 1, 0, 0, konst(num(double(MAX - 1))));
    emit(OP_INCR, 2, 1, 1);
    emit(OP_INCR, 3, 1, 0);
    emit(OP_NEWARR, 4, 1, 3);
    emit(OP_HALT, 4);
    val::JsObj* arr = val::as_obj(run(start));
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(val::num_value(val::elems_get(realm, arr, 0)), 4503599627370496.0);
    EXPECT_EQ(val::elems_get(realm, arr, 1), val::smi_new(MAX));
    EXPECT_EQ(val::elems_get(realm, arr, 2), val::smi_new(MAX));
    // decr at -2^52 takes the slow path.
    start = emit(OP_LDK, 1, 0, 0, konst(num(double(MIN))));
    emit(OP_DECR, 2, 1, 1);
    emit(OP_HALT, 2);
    uint64_t d = run(start);
    EXPECT_FALSE(val::is_smi(d));
    EXPECT_EQ(val::num_value(d), -4503599627370497.0);
    // Postfix increment of "5" stores 6 and yields the number 5.
    Result<val::JsStr*> five = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("5"), 1);
    ASSERT_TRUE(five.ok());
    start = emit(OP_LDK, 1, 0, 0, konst(val::as_value(five.value)));
    emit(OP_INCR, 2, 1, 0);
    emit(OP_NEWARR, 3, 1, 2);
    emit(OP_HALT, 3);
    arr = val::as_obj(run(start));
    EXPECT_EQ(val::elems_get(realm, arr, 0), val::smi_new(6));
    EXPECT_EQ(val::elems_get(realm, arr, 1), val::smi_new(5));
    // === on two different booleans, two objects, two equal strings.
    Result<val::JsStr*> a1 = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("ab"), 2);
    Result<val::JsStr*> a2 = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("ab"), 2);
    start = emit(OP_LDK, 1, 0, 0, konst(val::realm_bool(realm, 1)));
    emit(OP_LDK, 2, 0, 0, konst(val::realm_bool(realm, 0)));
    emit(OP_BIN, 3, 1, 2, interp::OP_SEQ);
    emit(OP_NEWOBJ, 4);
    emit(OP_NEWOBJ, 5);
    emit(OP_BIN, 6, 4, 5, interp::OP_SNE);
    emit(OP_LDK, 7, 0, 0, konst(val::as_value(a1.value)));
    emit(OP_LDK, 8, 0, 0, konst(val::as_value(a2.value)));
    emit(OP_BIN, 9, 7, 8, interp::OP_SEQ);
    emit(OP_NEWARR, 10, 3, 7);
    emit(OP_HALT, 10);
    arr = val::as_obj(run(start));
    EXPECT_EQ(val::elems_get(realm, arr, 0), val::realm_bool(realm, 0));
    EXPECT_EQ(val::elems_get(realm, arr, 3), val::realm_bool(realm, 1));
    EXPECT_EQ(val::elems_get(realm, arr, 6), val::realm_bool(realm, 1));
}

// bin on two numbers is decided in the loop for every operator but **: remainders keep the
// dividend's sign (also -0), bitwise operators take ToInt32 of doubles beyond 32 bits, shifts
// the low five bits of the count, and equality compares values (NaN unequal, -0 equal to 0).
TEST_F(BcExec, NumberOperatorsOfBinStayExact) {
    const double nan = std::nan("");
    struct BinCase {
        const char* what;
        uint32_t op;
        double x, y;
        double want;
    };
    const BinCase cases[] = {
        {"-4 % 2 is -0", interp::OP_MOD, -4, 2, -0.0},
        {"5.5 % 2", interp::OP_MOD, 5.5, 2, 1.5},
        {"-5.5 % 2", interp::OP_MOD, -5.5, 2, -1.5},
        {"-0 % 5 is -0", interp::OP_MOD, -0.0, 5, -0.0},
        {"7 % -3", interp::OP_MOD, 7, -3, 1},
        {"5 % 0", interp::OP_MOD, 5, 0, nan},
        {"Infinity % 2", interp::OP_MOD, INFINITY, 2, nan},
        {"0.1 % Infinity", interp::OP_MOD, 0.1, INFINITY, 0.1},
        {"(2^61 + 2^40) % 2^31", interp::OP_MOD, 2305844108725321728.0, 2147483648.0, 0},
        {"-1e18 % 2^31", interp::OP_MOD, -1e18, 2147483648.0, -660865024.0},
        {"-2^62 % 4 is -0", interp::OP_MOD, -4611686018427387904.0, 4, -0.0},
        {"1e18 % -7", interp::OP_MOD, 1e18, -7, 1},
        {"2^63 % 3", interp::OP_MOD, 9223372036854775808.0, 3, 2},
        {"(2^52 - 0.5) % 2", interp::OP_MOD, 4503599627370495.5, 2, 1.5},
        {"1 / -0", interp::OP_DIV, 1, -0.0, -INFINITY},
        {"1 / 3", interp::OP_DIV, 1, 3, 1.0 / 3},
        {"0 / 0", interp::OP_DIV, 0, 0, nan},
        {"6 / 3 is small", interp::OP_DIV, 6, 3, 2},
        {"1.5 | 0", interp::OP_OR, 1.5, 0, 1},
        {"-1.5 | 0", interp::OP_OR, -1.5, 0, -1},
        {"2^32 + 0.5 | 0", interp::OP_OR, 4294967296.5, 0, 0},
        {"2^31 | 0", interp::OP_OR, 2147483648.0, 0, -2147483648.0},
        {"NaN | 0", interp::OP_OR, nan, 0, 0},
        {"1e20 | 0", interp::OP_OR, 1e20, 0, 1661992960},
        {"Infinity ^ 1", interp::OP_XOR, INFINITY, 1, 1},
        {"-0 & 1", interp::OP_AND, -0.0, 1, 0},
        {"3.7 << 1.9", interp::OP_SHL, 3.7, 1.9, 6},
        {"1 << 32.1", interp::OP_SHL, 1, 32.1, 1},
        {"-8.9 >> 1", interp::OP_SAR, -8.9, 1, -4},
        {"-1 >>> 0.5", interp::OP_SHR, -1, 0.5, 4294967295.0},
        {"-2^31 - 1 >>> 0", interp::OP_SHR, -2147483649.0, 0, 2147483647},
    };
    for (const BinCase& t : cases) {
        uint32_t start = emit(OP_LDK, 1, 0, 0, konst(num(t.x)));
        emit(OP_LDK, 2, 0, 0, konst(num(t.y)));
        emit(OP_BIN, 3, 1, 2, t.op);
        emit(OP_HALT, 3);
        uint64_t r = run(start);
        ASSERT_TRUE(val::is_number(r)) << t.what;
        const double got = val::num_value(r);
        if (std::isnan(t.want)) {
            EXPECT_TRUE(std::isnan(got)) << t.what;
            continue;
        }
        EXPECT_EQ(got, t.want) << t.what;
        EXPECT_EQ(std::signbit(got), std::signbit(t.want)) << t.what;
    }
    // Equality of numbers, a small integer beside a box of the same value among them.
    Result<val::Value> boxed2 = val::make_num(realm, 2.0);
    ASSERT_TRUE(boxed2.ok());
    struct EqCase {
        const char* what;
        uint32_t op;
        uint64_t x, y;
        bool want;
    };
    const EqCase eqs[] = {
        {"NaN === NaN", interp::OP_SEQ, num(nan), num(nan), false},
        {"NaN !== NaN", interp::OP_SNE, num(nan), num(nan), true},
        {"NaN == NaN", interp::OP_EQ, num(nan), num(nan), false},
        {"0 === -0", interp::OP_SEQ, num(0), num(-0.0), true},
        {"1.5 == 1.5 (two boxes)", interp::OP_EQ, num(1.5), num(1.5), true},
        {"0.5 != 0.25", interp::OP_NE, num(0.5), num(0.25), true},
        {"2 === boxed 2", interp::OP_SEQ, num(2), boxed2.value, true},
    };
    for (const EqCase& t : eqs) {
        uint32_t start = emit(OP_LDK, 1, 0, 0, konst(t.x));
        emit(OP_LDK, 2, 0, 0, konst(t.y));
        emit(OP_BIN, 3, 1, 2, t.op);
        emit(OP_HALT, 3);
        EXPECT_EQ(run(start), val::realm_bool(realm, t.want)) << t.what;
    }
}

// Bit operators and equality on two small integers take their own path: ToInt32 of the low 32
// bits of integers beyond the int32 range, shift counts mod 32, >>> answering above int32.
TEST_F(BcExec, BitOperatorsOfSmallIntegersStayExact) {
    const double two52 = 4503599627370496.0, two40 = 1099511627776.0;
    struct BitCase {
        const char* what;
        uint32_t op;
        double x, y;
        double want;
    };
    const BitCase cases[] = {
        {"2^52 - 1 & 255", interp::OP_AND, two52 - 1, 255, 255},
        {"-2^52 | 0", interp::OP_OR, -two52, 0, 0},
        {"2^40 + 5 | 0", interp::OP_OR, two40 + 5, 0, 5},
        {"2^31 | 0", interp::OP_OR, 2147483648.0, 0, -2147483648.0},
        {"2^32 - 1 >> 0", interp::OP_SAR, 4294967295.0, 0, -1},
        {"0x7fffffff ^ -1", interp::OP_XOR, 2147483647, -1, -2147483648.0},
        {"-6 & 0x3fff", interp::OP_AND, -6, 16383, 16378},
        {"1 << 31", interp::OP_SHL, 1, 31, -2147483648.0},
        {"1 << 32", interp::OP_SHL, 1, 32, 1},
        {"1 << -1", interp::OP_SHL, 1, -1, -2147483648.0},
        {"3 << 2^40 + 1", interp::OP_SHL, 3, two40 + 1, 6},
        {"-8 >> 1", interp::OP_SAR, -8, 1, -4},
        {"-8 >> 33", interp::OP_SAR, -8, 33, -4},
        {"-1 >>> 0", interp::OP_SHR, -1, 0, 4294967295.0},
        {"-1 >>> 31", interp::OP_SHR, -1, 31, 1},
        {"2^52 - 1 >>> 0", interp::OP_SHR, two52 - 1, 0, 4294967295.0},
        {"7 % -3", interp::OP_MOD, 7, -3, 1},
        {"-4 % 2 is -0", interp::OP_MOD, -4, 2, -0.0},
        {"-7 % 3", interp::OP_MOD, -7, 3, -1},
        {"-5 % -1 is -0", interp::OP_MOD, -5, -1, -0.0},
        {"0 % -5", interp::OP_MOD, 0, -5, 0},
        {"-(2^52) % 2^40 + 1", interp::OP_MOD, -two52, two40 + 1, -(two40 - 4095)},
        {"2^52 - 1 % -7", interp::OP_MOD, two52 - 1, -7, 1},
    };
    for (const BitCase& t : cases) {
        uint32_t start = emit(OP_LDK, 1, 0, 0, konst(num(t.x)));
        emit(OP_LDK, 2, 0, 0, konst(num(t.y)));
        emit(OP_BIN, 3, 1, 2, t.op);
        emit(OP_HALT, 3);
        uint64_t r = run(start);
        ASSERT_TRUE(val::is_number(r)) << t.what;
        EXPECT_EQ(val::num_value(r), t.want) << t.what;
        EXPECT_EQ(std::signbit(val::num_value(r)), std::signbit(t.want)) << t.what;
    }
    struct EqCase {
        uint32_t op;
        double x, y;
        bool want;
    };
    const EqCase eqs[] = {{interp::OP_SEQ, 3, 3, true},   {interp::OP_SEQ, 3, 4, false}, {interp::OP_EQ, -5, -5, true},
                          {interp::OP_EQ, 0, 1, false},   {interp::OP_SNE, 3, 4, true},  {interp::OP_SNE, 3, 3, false},
                          {interp::OP_NE, two40, two40 + 1, true}, {interp::OP_NE, -two52, -two52, false}};
    for (const EqCase& t : eqs) {
        uint32_t start = emit(OP_LDK, 1, 0, 0, konst(num(t.x)));
        emit(OP_LDK, 2, 0, 0, konst(num(t.y)));
        emit(OP_BIN, 3, 1, 2, t.op);
        emit(OP_HALT, 3);
        EXPECT_EQ(run(start), val::realm_bool(realm, t.want)) << t.op << " " << t.x << " " << t.y;
    }
}

// === of any two values but BigInts, == of two of one type, and + of two strings are decided in
// the loop; the mixed pairs of == convert on the general path.
TEST_F(BcExec, EqualityOfOneTypeAndStringJoins) {
    auto text = [&](const char* s) {
        Result<val::JsStr*> r = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>(s), std::strlen(s));
        EXPECT_TRUE(r.ok());
        return val::as_value(r.value);
    };
    const uint64_t undef = val::realm_undefined(realm), null = val::realm_null(realm);
    const uint64_t yes = val::realm_bool(realm, 1);
    Result<val::JsObj*> o = val::obj_new(realm);
    ASSERT_TRUE(o.ok());
    const uint64_t obj = val::as_value(o.value);
    struct EqCase {
        const char* what;
        uint32_t op;
        uint64_t x, y;
        bool want;
    };
    const EqCase cases[] = {
        {"'ab' == 'ab' (two strings)", interp::OP_EQ, text("ab"), text("ab"), true},
        {"'ab' !== 'ac'", interp::OP_SNE, text("ab"), text("ac"), true},
        {"'1' === 1", interp::OP_SEQ, text("1"), val::smi_new(1), false},
        {"'1' == 1 converts", interp::OP_EQ, text("1"), val::smi_new(1), true},
        {"null == undefined", interp::OP_EQ, null, undef, true},
        {"null === undefined", interp::OP_SEQ, null, undef, false},
        {"null == 0", interp::OP_EQ, null, val::smi_new(0), false},
        {"true == true", interp::OP_EQ, yes, yes, true},
        {"true == 1 converts", interp::OP_EQ, yes, val::smi_new(1), true},
        {"o == o", interp::OP_EQ, obj, obj, true},
        {"o === 'ab'", interp::OP_SEQ, obj, text("ab"), false},
    };
    for (const EqCase& t : cases) {
        uint32_t start = emit(OP_LDK, 1, 0, 0, konst(t.x));
        emit(OP_LDK, 2, 0, 0, konst(t.y));
        emit(OP_BIN, 3, 1, 2, t.op);
        emit(OP_HALT, 3);
        EXPECT_EQ(run(start), val::realm_bool(realm, t.want)) << t.what;
    }
    const char* joins[][3] = {{"ab", "cd", "abcd"}, {"", "z", "z"}, {"z", "", "z"}};
    for (const auto& j : joins) {
        uint32_t start = emit(OP_LDK, 1, 0, 0, konst(text(j[0])));
        emit(OP_LDK, 2, 0, 0, konst(text(j[1])));
        emit(OP_ADD, 3, 1, 2);
        emit(OP_HALT, 3);
        uint64_t r = run(start);
        ASSERT_TRUE(val::is_string(r));
        EXPECT_EQ(js_host::host_utf8(r), j[2]);
    }
}

// A comparison takes the jf that tests its result itself: the jump goes where jf would send it
// and the register still holds the boolean; a jf on another register is left to itself.
TEST_F(BcExec, ComparisonTakesTheFollowingJf) {
    struct FuseCase {
        const char* what;
        uint32_t op;
        double x, y;
        uint32_t tested;  // register the jf tests
        bool jumps;
    };
    const FuseCase cases[] = {
        {"1 < 2 falls through", OP_LT, 1, 2, 3, false},
        {"2 < 1 jumps", OP_LT, 2, 1, 3, true},
        {"NaN >= 0 jumps", OP_GE, std::nan(""), 0, 3, true},
        {"0.5 <= 0.5 falls through", OP_LE, 0.5, 0.5, 3, false},
        {"jf on another register", OP_GT, 2, 1, 5, true},
    };
    // A jf marking its register dead may leave it unwritten; the jump is the same.
    for (uint32_t dead : {0u, bc::JUMP_TEST_DEAD})
    for (const FuseCase& t : cases) {
        uint32_t start = emit(OP_LDK, 1, 0, 0, konst(num(t.x)));
        emit(OP_LDK, 2, 0, 0, konst(num(t.y)));
        emit(OP_LDK, 4, 0, 0, konst(val::smi_new(1)));
        emit(OP_LDK, 5, 0, 0, konst(val::smi_new(0)));  // falsy
        emit(t.op, 3, 1, 2);
        uint32_t j = emit(OP_JF, dead, t.tested, 0, 0);
        emit(OP_LDK, 4, 0, 0, konst(val::smi_new(2)));
        patch(j, here());
        emit(OP_NEWARR, 6, 3, 2);
        emit(OP_HALT, 6);
        val::JsObj* arr = val::as_obj(run(start));
        ASSERT_NE(arr, nullptr) << t.what;
        const bool cmp = t.op == OP_LT ? t.x < t.y : t.op == OP_LE ? t.x <= t.y : t.op == OP_GT ? t.x > t.y : t.x >= t.y;
        if (dead == 0 || t.tested != 3)
            EXPECT_EQ(val::elems_get(realm, arr, 0), val::realm_bool(realm, cmp)) << t.what;
        EXPECT_EQ(val::elems_get(realm, arr, 1), val::smi_new(t.jumps ? 1 : 2)) << t.what << " dead " << dead;
    }
    // A dead-marked jt going backwards is left to its own handler, which reads the boolean: a
    // countdown from 3 runs its body three times.
    {
        uint32_t start = emit(OP_LDK, 1, 0, 0, konst(val::smi_new(3)));
        emit(OP_LDK, 2, 0, 0, konst(val::smi_new(0)));
        emit(OP_LDK, 4, 0, 0, konst(val::smi_new(1)));
        emit(OP_LDK, 5, 0, 0, konst(val::smi_new(0)));
        const uint32_t head = here();
        emit(OP_SUB, 1, 1, 4);
        emit(OP_ADD, 5, 5, 4);
        emit(OP_GT, 3, 1, 2);
        uint32_t j = emit(OP_JT, bc::JUMP_TEST_DEAD, 3, 0, 0);
        patch(j, head);
        emit(OP_HALT, 5);
        EXPECT_EQ(run(start), val::smi_new(3)) << "a backward jt on a dead register";
    }
}

// Element reads and overwrites of present array elements and code unit reads of strings stay in
// the loop; holes, appends, and whatever a prototype, a frozen array or a read-only length says
// go the general way.
TEST_F(BcExec, ArrayElementsInPlaceAndThroughTheGeneralPath) {
    const uint64_t before = bc_stats_compiled(*st);
    script(R"(
        function rd(a, i) { return a[i]; }
        function wr(a, i, v) { a[i] = v; return a; }
        function check(got, want, what) { if (got !== want) throw new Error(what + ': ' + got); }
        var a = [1.5, 2.5, , 4];
        Array.prototype[2] = 'proto';
        check(rd(a, 0), 1.5, 'present element');
        check(rd(a, 2), 'proto', 'hole reads the prototype');
        check(rd(a, 4), undefined, 'past the end');
        check(rd(a, -1), undefined, 'negative index');
        check(rd(a, 1.5), undefined, 'fractional index');
        delete Array.prototype[2];
        wr(a, 1, 9); check(a[1], 9, 'overwrite');
        wr(a, 4, 'x'); check(a.length, 5, 'append extends the length');
        wr(a, 7, 'y'); check(a.length, 8, 'sparse write'); check(rd(a, 6), undefined, 'gap');
        var log = [];
        Object.defineProperty(Array.prototype, 3, {set: function (v) { log.push(v); }, configurable: true});
        var b = [0, 1, 2]; wr(b, 3, 'z');
        check(log.join(), 'z', 'setter on the chain runs'); check(b.length, 3, 'no own element made');
        delete Array.prototype[3];
        var f = Object.freeze([1]); wr(f, 0, 2); wr(f, 1, 2);
        check(f[0], 1, 'frozen element'); check(f.length, 1, 'frozen array');
        var ro = [1, 2]; Object.defineProperty(ro, 'length', {writable: false}); wr(ro, 2, 5);
        check(ro.length, 2, 'read-only length'); check(ro[2], undefined, 'no element past it');
        var g = [1, 2]; Object.defineProperty(g, 0, {get: function () { return 'got'; }});
        check(rd(g, 0), 'got', 'accessor element');
        var s = 0, d = [];
        for (var i = 0; i < 64; i++) wr(d, i, i + 0.5);
        for (var k = 0; k < 64; k++) s += rd(d, k);
        check(s, 2048, 'appended doubles');
        var t = 'h\u00e9\ud83d\ude00', u = [];
        for (var q = -1; q < 5; q++) u.push(String(rd(t, q)));
        check(u.join(), 'undefined,h,\u00e9,\ud83d,\ude00,undefined', 'code units of a string');
        check(rd(t, '1'), '\u00e9', 'string key of a string');
    )");
    EXPECT_GT(bc_stats_compiled(*st), before) << "the functions ran as bytecode";
    // Overwriting elements with fresh boxes while every allocation collects.
    gc::set_stress(1);
    script(R"(
        var e = [0.5, 0.5, 0.5, 0.5];
        for (var r = 0; r < 20; r++) for (var j = 0; j < 4; j++) wr(e, j, rd(e, j) + 0.25);
        check(e.join(), '5.5,5.5,5.5,5.5', 'boxes kept across collections');
    )");
    gc::set_stress(0);
}

TEST_F(BcExec, ConditionalJumps) {
    struct JumpCase {
        const char* what;
        uint32_t op;
        uint64_t v;
        uint32_t c;
        bool jumps;
    };
    Result<val::JsStr*> zero = val::str_from_ascii(realm, reinterpret_cast<const uint8_t*>("0"), 1);
    Result<val::Value> boxed0 = val::make_num(realm, 0.0);
    Result<val::Value> minus0 = val::make_num(realm, -0.0);
    Result<val::Value> nan = val::make_num(realm, std::nan(""));
    const JumpCase cases[] = {
        {"jf on small 0", OP_JF, val::smi_new(0), 0, true},
        {"jf on boxed -0", OP_JF, minus0.value, 0, true},
        {"jf on NaN", OP_JF, nan.value, 0, true},
        {"jf on \"0\"", OP_JF, val::as_value(zero.value), 0, false},
        {"jt on small 0", OP_JT, val::smi_new(0), 0, false},
        {"jk on small 0", OP_JK, val::smi_new(0), 0, true},
        {"jk on boxed 0", OP_JK, boxed0.value, 0, false},
        {"jnul on the gap", OP_JNUL, val::realm_gap(realm), 0, false},
        {"jnul on null", OP_JNUL, val::realm_null(realm), 0, true},
    };
    for (const JumpCase& t : cases) {
        uint32_t start = emit(OP_LDK, 1, 0, 0, konst(t.v));
        emit(OP_LDK, 2, 0, 0, konst(val::smi_new(1)));
        uint32_t j = emit(t.op, 0, 1, t.c, 0);
        emit(OP_LDK, 2, 0, 0, konst(val::smi_new(2)));
        patch(j, here());
        emit(OP_HALT, 2);
        EXPECT_EQ(run(start), val::smi_new(t.jumps ? 1 : 2)) << t.what;
    }
}

// r1 counts down from n; the loop's back edge is a backward jmp (or jt).
uint32_t countdown(BcExec& t, int64_t n, bool with_jt) {
    uint32_t start = t.emit(OP_LDK, 1, 0, 0, t.konst(val::smi_new(n)));
    uint32_t top = t.here();
    t.emit(OP_DECR, 2, 1, 1);
    if (with_jt) {
        t.emit(OP_JT, 0, 1, 0, top);
    } else {
        uint32_t out = t.emit(OP_JK, 0, 1, 0, 0);
        t.emit(OP_JMP, 0, 0, 0, top);
        t.patch(out, t.here());
    }
    t.emit(OP_HALT, 1);
    return start;
}

TEST_F(BcExec, BackwardJumpsTakeBudgetSteps) {
    for (bool jt : {false, true}) {
        uint32_t start = countdown(*this, 100, jt);
        EXPECT_EQ(run(start), val::smi_new(0));
        ASSERT_TRUE(interp::ctx_arm_budget(realm, 1000, 0).ok());
        uint64_t before = interp::ctx_budget_left(realm);
        EXPECT_EQ(run(start), val::smi_new(0));
        EXPECT_EQ(before - interp::ctx_budget_left(realm), 99u) << (jt ? "jt" : "jmp");
        interp::ctx_disarm_budget(realm);
        // Past several clock reads the count stays exact, and an exhausted budget stops the loop.
        start = countdown(*this, 20000, jt);
        ASSERT_TRUE(interp::ctx_arm_budget(realm, 100000, 0).ok());
        before = interp::ctx_budget_left(realm);
        EXPECT_EQ(run(start), val::smi_new(0));
        EXPECT_EQ(before - interp::ctx_budget_left(realm), 19999u) << (jt ? "jt" : "jmp");
        ASSERT_TRUE(interp::ctx_arm_budget(realm, 5000, 0).ok());
        run(start);
        EXPECT_EQ(h->ctx.state, ST_THROW) << (jt ? "jt" : "jmp");
        EXPECT_EQ(interp::ctx_budget_left(realm), 0u);
        interp::ctx_disarm_budget(realm);
        h->ctx.stop = 0;
        h->ctx.state = ST_NORMAL;
    }
}

// A closure's name sites read and write the captured function's slots in place, and a slot not
// yet initialised still throws.
TEST_F(BcExec, ClosureNameSitesServeTheCapturedSlots) {
    script("function counter(s) { var n = s; return function (k) { n = n + k; return n; }; }"
           "var c = counter(5), r = [];"
           "for (var i = 0; i < 4; i++) r.push(c(i));"
           "function late() { var f = function () { return v; }; var e = 'none';"
           "  for (var j = 0; j < 3; j++) { try { f(); } catch (x) { e = x.name; } }"
           "  let v = 1; return e + f(); }"
           "var ok = r.join() === '5,6,8,11' && late() === 'ReferenceError1';");
    EXPECT_EQ(global("ok"), val::realm_bool(realm, 1));
}

// Top-level name sites of the global object's properties take their own short probe; each case
// changes the property while the loop's sites are filled, and the sites must then do what a full
// lookup does.
TEST_F(BcExec, TopLevelGlobalSitesFollowChangesOfTheProperty) {
    struct TopCase {
        const char* name;
        const char* text;  // sets ok
    };
    const TopCase cases[] = {
        {"read_turns_accessor",
         "globalThis.t1 = 1; var r = 0; for (var i = 0; i < 300; i++) { r += t1;"
         "  if (i == 150) Object.defineProperty(globalThis, 't1', {get() { return 10; }, configurable: true}); }"
         "var ok = r === 151 + 149 * 10;"},
        {"read_after_delete_throws",
         "globalThis.t2 = 1; var r = 0, e = ''; for (var i = 0; i < 300; i++) {"
         "  try { r += t2; } catch (x) { e = x.name; } if (i == 150) delete globalThis.t2; }"
         "var ok = r === 151 && e === 'ReferenceError';"},
        {"store_turns_read_only",
         "var t3 = 0; for (var i = 0; i < 300; i++) { t3 = i;"
         "  if (i == 150) Object.defineProperty(globalThis, 't3', {writable: false}); }"
         "var ok = t3 === 150;"},
        {"store_meets_a_setter",
         "globalThis.t4 = 0; var seen = 0; for (var i = 0; i < 300; i++) { t4 = i; if (i == 150)"
         "  Object.defineProperty(globalThis, 't4', {set(v) { seen += v; }, get() { return -1; }}); }"
         "var ok = seen === (151 + 299) * 149 / 2 && t4 === -1;"},
        {"other_globals_added_between",
         "var t5 = 0; for (var i = 0; i < 300; i++) { t5 += i; globalThis['n' + i] = i; }"
         "var ok = t5 === 299 * 150 && n299 === 299;"},
        {"deleted_and_made_again",
         "globalThis.t6 = 1; var r = 0; for (var i = 0; i < 300; i++) { r += t6; t6 = t6;"
         "  if (i == 150) { delete globalThis.t6; globalThis.t6 = 2; } }"
         "var ok = r === 151 + 149 * 2 && t6 === 2;"},
        {"let_declared_by_a_later_script",
         "var t7 = 3, r = 0; for (var i = 0; i < 300; i++) r += t7;"
         "(0, eval)('let t8 = 4;'); for (var j = 0; j < 300; j++) { r += t7 + t8; t7 = 3; }"
         "var ok = r === 300 * 3 + 300 * 7;"},
    };
    for (const TopCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        script(tc.text);
        EXPECT_EQ(global("ok"), val::realm_bool(realm, 1)) << tc.name;
        script("delete globalThis.ok;");
    }
}

// Name sites whose binding lies environments above their own (a closure's captured variables, a
// global read from inside a function) are cached with the depth; each case changes the chain
// after the site has filled, and the site must then see what a full lookup sees.
TEST_F(BcExec, OuterNameSitesFollowShadowingAndDeclarations) {
    struct OuterCase {
        const char* name;
        const char* first;   // fills the caches
        const char* second;  // changes the chain and checks (sets ok)
    };
    const OuterCase cases[] = {
        {"eval_shadows_in_a_function_between",
         "var x = 'g'; function outer() { var y = 1; function inner() { return x; } var r = '';"
         "  for (var i = 0; i < 3; i++) r += inner(); eval('var x = \"o\"');"
         "  for (var i = 0; i < 3; i++) r += inner(); return r + y; }",
         "var ok = outer() === 'gggooo1';"},
        {"with_object_between_is_never_cached",
         "var o = {}, z = 'g'; function w() { var r = ''; with (o) { var g = function () { return z; };"
         "  for (var i = 0; i < 4; i++) { r += g(); if (i == 1) o.z = 'w'; } } return r; }",
         "var ok = w() === 'ggww';"},
        {"global_let_after_a_global_property",
         "globalThis.q = 1; function rq() { return q; } var a = rq() + rq() + rq();",
         "let q = 2; var ok = a === 3 && rq() === 2;"},
        {"deleted_global_and_new_accessor",
         "globalThis.d = 5; function rd() { try { return d; } catch (x) { return x.name; } }"
         "var r1 = rd() + rd();",
         "delete globalThis.d; var r2 = rd();"
         "Object.defineProperty(globalThis, 'd', {get() { return 9; }, configurable: true});"
         "var ok = r1 === 10 && r2 === 'ReferenceError' && rd() === 9;"},
        {"global_store_from_a_function_turns_read_only",
         "var gw = 0; function sw(v) { gw = v; } sw(1); sw(2);",
         "Object.defineProperty(globalThis, 'gw', {writable: false}); sw(3);"
         "var ok = gw === 2;"},
        {"outer_let_in_its_dead_zone_two_levels_up",
         "function t() { var e = ''; function mid() { return function () { return v; }; } var f = mid();"
         "  for (var j = 0; j < 3; j++) { try { f(); } catch (x) { e = x.name; } } let v = 7; return e + f() + f(); }",
         "var ok = t() === 'ReferenceError77';"},
        {"outer_const_store_throws_every_time",
         "function k() { const c = 1; var f = function () { c = 2; }; var n = 0;"
         "  for (var i = 0; i < 3; i++) { try { f(); } catch (x) { if (x instanceof TypeError) n++; } } return n + c; }",
         "var ok = k() === 4;"},
        {"global_let_through_an_outer_environment",
         "let gl = 1; function rl() { var z = 0; return function () { gl = gl + 1; return gl + z; }; }"
         "var fl = rl(); var a1 = fl() + fl();",
         "gl = 10; var ok = a1 === 5 && fl() === 11 && gl === 11;"},
        {"global_const_store_through_an_outer_environment",
         "const gk = 4; function mc() { var z = 1; return function () { try { gk = 5; } catch (x) {"
         "  return x.name + gk; } return 'no' + z; }; } var fc = mc(); var c1 = fc() + fc();",
         "var ok = c1 === 'TypeError4TypeError4' && fc() === 'TypeError4';"},
        {"global_let_in_its_dead_zone_then_set",
         "function mk3() { var z = 1; return function () { try { return tz * z; } catch (x) { return x.name; } }; }"
         "var f3 = mk3(); var t1 = f3() + f3(); let tz = 6;",
         "var ok = t1 === 'ReferenceErrorReferenceError' && f3() === 6 && f3() === 6;"},
        {"global_class_declared_by_a_later_script",
         "function mk2() { var z = 1; return function () { try { return new K2().v + z; } catch (x) {"
         "  return x.name; } }; } var f2 = mk2(); var e1 = f2() + f2();",
         "class K2 { constructor() { this.v = 3; } } var ok = e1 === 'ReferenceErrorReferenceError' &&"
         " f2() === 4 && f2() === 4;"},
        {"global_read_past_a_crowded_environment_then_shadowed_by_a_let",
         "var src = ''; for (var i = 0; i < 120; i++) src += 'var m' + i + ' = ' + i + ';';"
         "src += 'return [function () { return gq + m5; }, function () { var z = 0; return (function () { return gq + m6 + z; })(); }];';"
         "globalThis.gq = 1; var fs = new Function(src)(); var r1 = 0; for (var i = 0; i < 4; i++) r1 += fs[0]() + fs[1]();",
         "let gq = 10; var r2 = fs[0]() + fs[1](); gq = 20; var ok = r1 === 52 && r2 === 31 && fs[0]() === 25 && fs[1]() === 26;"},
        {"writes_two_levels_up_are_seen_by_all",
         "function mk() { var n = 0; function a() { return function (k) { n = n + k; return n; }; }"
         "  var add = a(), s = 0; for (var i = 1; i <= 4; i++) s += add(i); return s * 100 + n; }",
         "var ok = mk() === 2010;"},
    };
    for (const OuterCase& oc : cases) {
        SCOPED_TRACE(oc.name);
        script(oc.first);
        script(oc.second);
        EXPECT_EQ(global("ok"), val::realm_bool(realm, 1)) << oc.name;
        script("delete globalThis.ok;");
    }
    // A closure with an environment of its own reads through it: the depth forms fill.
    gc::collect();
    script("var base1 = 2; function d1() { var q1 = 1; return function () {"
           "  var w = 1; var g = function () { return w; }; return q1 + base1 + g(); }; }"
           "var fn1 = d1(); fn1(); fn1();");
    bool local_up = false, global_up = false;
    for (uint32_t k = 0; k < st->ic_slot_count; k++) {
        const uint32_t w7 = ic_read(*st, k, 7);
        if (interp::bc_name_depth(w7) == 0) continue;
        if (interp::bc_name_form(w7) == 3) local_up = true;
        if (interp::bc_name_form(w7) == 1) global_up = true;
    }
    EXPECT_TRUE(local_up);
    EXPECT_TRUE(global_up);
}

// Name sites whose way passes an environment of many bindings (whose key bits clear no key):
// the site's pass memo answers from that environment on, and must give way whenever a binding
// appears on the way, the way itself differs, or a collection ran.
TEST_F(BcExec, OuterNameSitesThroughLargeEnvironmentsFollowEveryChange) {
    std::string params, vars;
    for (int i = 0; i < 90; i++) {
        params += ", p" + std::to_string(i);
        vars += "var v" + std::to_string(i) + " = " + std::to_string(i) + "; ";
    }
    struct BigCase {
        const char* name;
        std::string text;    // sets ok, or fills the caches when a second text follows
        std::string second = "";  // run as a script of its own
    };
    const BigCase cases[] = {
        // The parameters' initialisers read x through the function's environment before its
        // hoisted var x joins it: the reads after that see the new binding.
        {"binding_declared_on_the_way_after_reads",
         "var x = 'g'; function big(f = function () { return x; }, r = f() + f() + f()" + params +
             ") { var x = 'l'; return r + f() + f(); } var ok = big() === 'gggll' && big() === 'gggll';"},
        {"closures_of_separate_calls_read_their_own",
         "function mk(n) { " + vars + "var own = n; return function () { return own + v89; }; }"
         "var a = mk(1), b = mk(2); var ok = [a(), b(), a(), b(), a()].join() === '90,91,90,91,90';"},
        {"call_and_construction_of_one_body",
         "function two() { " + vars + "var y = 'o'; function h() { return y + v3; }"
         " function H() { this.v = y + v3; } return [h(), new H().v, h(), new H().v].join(); }"
         "var ok = two() === 'o3,o3,o3,o3' && two() === 'o3,o3,o3,o3';"},
        {"global_let_shadows_a_global_property_later",
         "globalThis.gq = 1; function bq() { " + vars + "return function () { return gq + v1; }; }"
         "var fq = bq(); var s1 = fq() + fq();",
         "let gq = 5; var ok = s1 === 4 && fq() === 6 && fq() === 6;"},
        {"inner_block_binding_shadows_on_some_calls",
         "var z = 'g'; function bz(k) { " + vars + "var r = ''; for (var i = 0; i < 3; i++) {"
         " if (k) { let z = 'b'; r += (function () { return z + v0; })(); }"
         " else r += (function () { return z + v0; })(); } return r; }"
         "var ok = bz(0) + bz(1) + bz(0) === 'g0g0g0b0b0b0g0g0g0';"},
        {"store_through_the_way",
         "function bs() { " + vars + "var n = 0; var add = function (k) { n = n + k + v2; return n; };"
         " var t = 0; for (var i = 0; i < 5; i++) t = add(i); return t; } var ok = bs() === 20;"},
    };
    for (const BigCase& bc : cases) {
        SCOPED_TRACE(bc.name);
        script(bc.text);
        if (!bc.second.empty()) script(bc.second);
        EXPECT_EQ(global("ok"), val::realm_bool(realm, 1)) << bc.name;
        script("delete globalThis.ok;");
    }
    // The same under collection stress: no memo may keep an address past a collection.
    gc::set_stress(1);
    script("function bg(n) { " + vars + "var own = n; return function (k) { var o = {v: k}; own = own + o.v + v1;"
           " return own; }; } var g1 = bg(1), g2 = bg(100), t = 0;"
           "for (var i = 0; i < 20; i++) t = g1(i) + g2(i) + [i].length; var ok = t === (1 + 190 + 20) + (100 + 190 + 20) + 1;");
    gc::set_stress(0);
    EXPECT_EQ(global("ok"), val::realm_bool(realm, 1));
}

// A function's length counts its parameters before the first default or rest one; functions of
// simple parameters count them all without a walk.
TEST_F(BcExec, FunctionLengthsOfEveryParameterForm) {
    script("function f0() {} function f3(a, b, c) {}"
           "var ls = [f0.length, f3.length, (function (a, b = 1, c) {}).length, (function (a, ...r) {}).length,"
           " (function ({a}, [b], c) {}).length, ((a, b) => 0).length, (x => x).length, (() => 0).length,"
           " ((a, b = 2) => 0).length, ((...r) => 0).length, ({m(a, b) {}}).m.length, (async function (a) {}).length,"
           " (function* (a, b) {}).length, (class { constructor(a, b, c) {} }).length];"
           "var made = []; for (var i = 0; i < 3; i++) made.push((function (p, q) { return p; }).length);"
           "var ok = ls.join() === '0,3,1,1,3,2,1,0,1,0,2,1,2,3' && made.join() === '2,2,2';");
    EXPECT_EQ(global("ok"), val::realm_bool(realm, 1));
}

// Closure and global reads through cached depths while every allocation collects: no slot may
// keep an address past a collection.
TEST_F(BcExec, OuterNameSitesStaySoundUnderCollectionStress) {
    gc::set_stress(1);
    script("var base = 3; function mk(s) { var n = s; return function (k) { var o = {v: k}; n = n + o.v + base;"
           "  return n; }; }"
           "var c = mk(1), t = 0; for (var i = 0; i < 30; i++) t = c(i) + [i].length;"
           "var ok = t === 1 + 435 + 90 + 1;");
    gc::set_stress(0);
    EXPECT_EQ(global("ok"), val::realm_bool(realm, 1));
}

TEST_F(BcExec, BudgetStopIsNotCaughtByATryLevel) {
    uint32_t start = emit(OP_TRY, 5, 0, 0, 0);
    uint32_t top = here();
    emit(OP_JMP, 0, 0, 0, top);  // a jmp to itself counts as a backward jump
    uint32_t handler = here();
    emit(OP_LDK, 5, 0, 0, konst(val::smi_new(77)));
    emit(OP_HALT, 5);
    patch(start, handler);
    ASSERT_TRUE(interp::ctx_arm_budget(realm, 500, 0).ok());
    run(start);
    EXPECT_EQ(h->ctx.state, ST_THROW);
    EXPECT_EQ(h->ctx.stop, 1);
    interp::ctx_disarm_budget(realm);
    h->ctx.stop = 0;
    h->ctx.state = ST_NORMAL;
}

TEST_F(BcExec, ThrowsUnwindToTheInnermostTryLevel) {
    // try { try { throw 1 } catch (x) { throw x + 1 } } catch (y) { halt y }; Env restored.
    uint32_t outer = emit(OP_TRY, 4, 0, 0, 0);
    uint32_t inner = emit(OP_TRY, 3, 0, 0, 0);
    emit(OP_PUSHENV, 0, 0, ENV_BLOCK, 0);
    emit(OP_LDK, 1, 0, 0, konst(val::smi_new(1)));
    emit(OP_THROW, 0, 1);
    patch(inner, here());
    emit(OP_LDK, 2, 0, 0, konst(val::smi_new(1)));
    emit(OP_ADD, 3, 3, 2);
    emit(OP_THROW, 0, 3);
    patch(outer, here());
    emit(OP_HALT, 4);
    EXPECT_EQ(run(outer), val::smi_new(2));
    EXPECT_EQ(h->ctx.state, ST_NORMAL);
    // An unknown opcode throws the TypeError, catchable like any other.
    uint32_t t = emit(OP_TRY, 1, 0, 0, 0);
    emit(200);
    patch(t, here());
    emit(OP_HALT, 1);
    EXPECT_EQ(message_of(run(t)), "TypeError: unknown bytecode instruction");
    // endtry drops a level; a throw with no level leaves the run with the state set.
    t = emit(OP_TRY, 1, 0, 0, 0);
    emit(OP_ENDTRY, 0);
    emit(OP_ENDTRY, 5);  // above the depth: nothing
    emit(OP_LDK, 2, 0, 0, konst(val::smi_new(9)));
    emit(OP_THROW, 0, 2);
    patch(t, here());
    emit(OP_HALT, 1);
    run(t);
    EXPECT_EQ(h->ctx.state, ST_THROW);
    EXPECT_EQ(realm->completion, val::smi_new(9));
    h->ctx.state = ST_NORMAL;
}

TEST_F(BcExec, DirectCallsRunTheFastEntry) {
    script("function g(a, b) { return 0; }\nvar probe = 0;");
    uint64_t g = global("g");
    val::JsObj* fn = val::as_obj(g);
    ASSERT_NE(fn, nullptr);
    const uint32_t body = ast::ast_d(*realm->ast, uint32_t(val::full(fn)->node));
    // g's fast body: [a, b, this] as an array.
    uint32_t fast = emit(OP_LDTHIS, 2);
    emit(OP_NEWARR, 3, 0, 3);
    emit(OP_RET, 0, 3);
    ASSERT_EQ(bc_set_fast(*st, body, fast, 2), STATUS_OK);
    ASSERT_EQ(bc_set_entry(*st, body, fast, 4), STATUS_OK);
    uint32_t start = emit(OP_LDK, 1, 0, 0, konst(g));
    emit(OP_LDK, 2, 0, 0, konst(val::smi_new(10)));
    emit(OP_LDK, 3, 0, 0, konst(val::smi_new(20)));
    emit(OP_LDK, 4, 0, 0, konst(val::smi_new(30)));
    emit(OP_CALL, 5, 1, 3);
    emit(OP_HALT, 5);
    const uint64_t calls = h->ctx.call_count;
    val::JsObj* arr = val::as_obj(run(start));
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(h->ctx.call_count, calls + 1);
    EXPECT_EQ(h->ctx.state, ST_NORMAL);
    EXPECT_EQ(val::elems_get(realm, arr, 0), val::smi_new(10));
    EXPECT_EQ(val::elems_get(realm, arr, 1), val::smi_new(20));
    EXPECT_EQ(val::elems_get(realm, arr, 2), val::as_value(realm->global)) << "sloppy this of undefined";
    // A primitive this arrives wrapped.
    start = emit(OP_LDK, 1, 0, 0, konst(val::smi_new(5)));
    emit(OP_LDK, 2, 0, 0, konst(g));
    emit(OP_CALLT, 3, 1, 0);
    emit(OP_HALT, 3);
    arr = val::as_obj(run(start));
    ASSERT_NE(arr, nullptr);
    EXPECT_TRUE(val::is_object(val::elems_get(realm, arr, 2)));
    EXPECT_TRUE(val::is_undefined(val::elems_get(realm, arr, 0)));
}

// Bodies that need an environment of their own (captured variables, hoisted declarations) run
// from the loop through the call memo; the memo is direct-mapped, so hundreds of bodies with and
// without environments share its entries, and each call must still bind its own parameters and
// declarations afresh.
TEST_F(BcExec, EnvironmentCallsBindAfreshThroughTheCallMemo) {
    std::string src = R"(
function counter(start) { var n = start; return function (step) { n = n + step; return n; }; }
function shadow(a) { var a; var b = a; function a2() { return b; } return a2() + (typeof a2 === 'function' ? 1 : 0); }
function fnBeatsParam(f) { function f() { return 4; } return f(); }
function late(x) { var r = typeof g; function g() { return x; } return r === 'function' ? g() : -1; }
function Box(v) { var self = this; this.get = function () { return self.v; }; this.v = v; }
var total = 0;
for (var i = 0; i < 50; i++) {
  var c = counter(i);
  c(1);
  total += c(2) + shadow(i) + fnBeatsParam(7) + late(i) + new Box(i).get();
}
var spread = 0;
)";
    // Enough distinct bodies, half capturing and half not, to collide in every memo entry.
    for (int k = 0; k < 300; k++) {
        std::string n = std::to_string(k);
        if (k % 2)
            src += "function e" + n + "(x) { var y = x + " + n + "; return function () { return y; }; }\n";
        else
            src += "function e" + n + "(x) { return x + " + n + "; }\n";
    }
    src += "for (var r = 0; r < 3; r++) {\n";
    for (int k = 0; k < 300; k++) {
        std::string n = std::to_string(k);
        src += k % 2 ? "  spread += e" + n + "(r)();\n" : "  spread += e" + n + "(r);\n";
    }
    src += "}\n";
    script(src);
    // Per i: c(2) = i + 3, shadow = i + 1, 4, late = i, get = i.
    int64_t total = 0;
    for (int64_t i = 0; i < 50; i++) total += (i + 3) + (i + 1) + 4 + i + i;
    int64_t spread = 0;
    for (int64_t r = 0; r < 3; r++)
        for (int64_t k = 0; k < 300; k++) spread += r + k;
    EXPECT_EQ(global("total"), val::smi_new(total));
    EXPECT_EQ(global("spread"), val::smi_new(spread));
}

// Calls of environment bodies whose layout an earlier call noted are made in the loop itself:
// each case must bind as the first call did (this as the callee's mode makes it, missing and
// extra arguments, an arrow's outer this) and keep the depth limit and
// the budget.
TEST_F(BcExec, LaidOutEnvironmentCallsBindAsTheFirstCall) {
    script(R"(
function sl(a, b) { var k = [typeof this, this === globalThis, a, b]; return function () { return k.join(','); }; }
function st(a) { 'use strict'; var k = String(this) + ':' + typeof this + ':' + a; return function () { return k; }; }
function few(a, b) { var k = b; return function () { return k; }; }
function outer() { var self = this; var ar = (x) => { var y = x; return function () { return [self === this, y]; }; }; return ar; }
function argsLater(a) { var z = a; return function () { return z + arguments.length; }; }
var r = [];
for (var i = 0; i < 4; i++) {
  r.push(sl(1)(), sl.call(5, 1, 2, 3)(), sl.call(null)(), st(i)(), st.call(7, i)(), few(1, 2)(), few(3)());
  var ar = outer.call({});
  var g = ar(i);
  r.push(g.call(3)[1], argsLater(i)(1, 2));
}
var got = r.join('|');
var want = [];
for (var i = 0; i < 4; i++)
  want.push('object,true,1,|object,false,1,2|object,true,,|undefined:undefined:' + i + '|7:number:' + i + '|2||' + i + '|' + (i + 2));
var ok = got === want.join('|');
function rec(n) { var k = n; function inner() { return k; } return n === 0 ? inner() : rec(n - 1) + 0 * inner(); }
var depthOk = rec(300) === 0;
try { (function inf(n) { var k = n; var f = function () { return k; }; return inf(n + 1) + f(); })(0); depthOk = false; }
catch (e) { depthOk = depthOk && e instanceof RangeError; }
)");
    EXPECT_EQ(global("ok"), val::realm_bool(realm, 1));
    EXPECT_EQ(global("depthOk"), val::realm_bool(realm, 1));
}

// Closures made in the loop's own handler: a plain expression or one whose name the site
// infers, lazy or not (generators, classes), each call a fresh object with its own name.
TEST_F(BcExec, ClosuresMadeInTheLoopTakeTheirNames) {
    script(R"(
var r = [], seen = [];
for (var i = 0; i < 3; i++) {
  var f = function () {}; var g = function* () {}; var a = () => 1; var C = class {};
  var o = { m: function () {}, ['k' + i]: () => 2 };
  var named = function inner() { return typeof inner; };
  var x; x = function () {};
  seen.push(f);
  r.push(f.name, g.name, a.name, C.name, o.m.name, o['k' + i].name, named.name, named(), x.name,
         (function () {}).name === '', Object.getOwnPropertyNames(f).join(','));
}
var ok = r.join('|') === ['f|g|a|C|m|k0|inner|function|x|true|length,name,prototype',
                          'f|g|a|C|m|k1|inner|function|x|true|length,name,prototype',
                          'f|g|a|C|m|k2|inner|function|x|true|length,name,prototype'].join('|') &&
    seen[0] !== seen[1] && seen[1] !== seen[2];
)");
    EXPECT_EQ(global("ok"), val::realm_bool(realm, 1));
}

// new of functions made from one body: each construction takes its own function's prototype,
// whether the function's keys sit where its siblings' do, were laid out later, grew a larger
// table or hold a prototype that is no object.
TEST_F(BcExec, NewOfSiblingFunctionsTakesEachOwnPrototype) {
    script(R"(
function mk() { return function (x) { this.x = x; }; }
var fs = [];
for (var i = 0; i < 6; i++) fs.push(mk());
fs[1].prototype = { tag: 1 };
fs[2].extra = 2;
for (var k = 0; k < 40; k++) fs[3]['p' + k] = k;
fs[4].prototype = 7;
Object.defineProperty(fs[5], 'name', { value: 'five' });
var ok = true;
for (var r = 0; r < 30; r++) {
  for (var j = 0; j < 6; j++) {
    var o = new fs[j](j);
    var want = j === 4 ? Object.prototype : fs[j].prototype;
    if (Object.getPrototypeOf(o) !== want || o.x !== j) ok = false;
  }
  if (r === 15) fs[0].prototype = { tag: 0 };
}
ok = ok && new fs[1](0).tag === 1 && new fs[0](0).tag === 0;
)");
    EXPECT_EQ(global("ok"), val::realm_bool(realm, 1));
}

// g.call(t, ...) with the built-in call runs g as a direct call of its own: this as the general
// call makes it, the arguments shifted by one, and every case the built-in refuses left to it.
TEST_F(BcExec, CallsThroughFunctionPrototypeCall) {
    script(R"(
function sloppy() { return typeof this + ':' + (this === globalThis) + ':' + arguments.length; }
function strict() { 'use strict'; return String(this) + ':' + typeof this; }
function add(a, b) { return a + b; }
function thrower() { throw new Error('boom ' + this.v); }
function Env(a) { var k = a; return function () { return k + this.z; }; }
class K { constructor() {} }
var r = [];
r.push(sloppy.call(), sloppy.call(undefined, 1, 2), sloppy.call(5), strict.call(5), strict.call());
r.push(add.call(null, 3, 4), add.call(null, 3), Env(2).call({ z: 5 }));
try { thrower.call({ v: 9 }); } catch (e) { r.push(e.message); }
try { K.call({}); } catch (e) { r.push(e.constructor.name); }
try { var o = { call: Function.prototype.call }; o.call(1); } catch (e) { r.push(e.message); }
function deep(n) { return n === 0 ? 0 : 1 + deep.call(null, n - 1); }
r.push(deep(500));
function inf() { return inf.call(this); }
try { inf.call({}); } catch (e) { r.push(e.constructor.name); }
function P(x) { this.x = x; }
function Q(x) { P.call(this, x * 2); this.y = x; }
var s = 0;
for (var i = 0; i < 100; i++) { var q = new Q(i); s += q.x + q.y; }
r.push(s);
var got = r.join('|');
var ok = got === 'object:true:0|object:true:2|object:false:0|5:number|undefined:undefined|7|NaN|7|boom 9|' +
    'TypeError|Function.prototype.call on a non|500|RangeError|14850';
)");
    EXPECT_EQ(global("ok"), val::realm_bool(realm, 1));
}

// With the timing statistics on, the loop takes no direct call: every call, g.call(...) too, is
// charged through the general call.
TEST_F(BcExec, TimingStatisticsSeeEveryCallOfALoop) {
    auto runs = [] { return interp::zeit_stat_lesen(0, 1) + interp::zeit_stat_lesen(1, 1) + interp::zeit_stat_lesen(2, 1); };
    script("function g(x) { return x + 1; }\n"
           "function run() { var s = 0; for (var i = 0; i < 10; i++) s = g.call(null, g(s)); return s; }\n"
           "var warm = run();");
    const uint64_t before = runs();
    interp::zeit_stat_an(1);
    script("var timed = run();");
    interp::zeit_stat_an(0);
    EXPECT_EQ(runs(), before + 21) << "run once, g twenty times";
    EXPECT_EQ(global("timed"), val::smi_new(20));
}

// A call without arguments takes the general path with no vector at all: natives, bound
// functions and proxies each see an empty list.
TEST_F(BcExec, CallsWithoutArgumentsPassTheEmptyList) {
    script(R"(
var r = [];
r.push([3, 1, 2].sort().join(), [1, 2].pop(), [].pop(), 'AbC'.toLowerCase(), Object.keys({a: 1}).length);
r.push(typeof Math.max(), Math.min(), String(), Number(), Boolean(), Array().length);
var b = function () { return arguments.length + ':' + this.k; }.bind({ k: 4 });
var p = new Proxy(function () { return 1; }, { apply: function (t, th, args) { return 'p' + args.length + Array.isArray(args); } });
var g = function () { return arguments.length; };
r.push(b(), p(), g(), g.call(), g.apply(), Symbol().toString(), JSON.stringify([].slice()));
try { (void 0)(); } catch (x) { r.push(x.constructor.name); }
var got = r.join('|');
var ok = got === '1,2,3|2||abc|1|number|Infinity||0|false|0|0:4|p0true|0|0|0|Symbol()|[]|TypeError';
)");
    EXPECT_EQ(global("ok"), val::realm_bool(realm, 1));
}

// x.apply(t, arguments) in a body without parameters runs from an entry that keeps the
// caller's argument list; a replaced apply still sees one arguments object per run.
TEST_F(BcExec, ForwardedArgumentsAndDirectConstruction) {
    script(R"(
var Class = { create: function () { return function () { this.initialize.apply(this, arguments); }; } };
var P = Class.create();
P.prototype = { initialize: function (a, b) { this.s = a + b; this.n = arguments.length; } };
var built = 0;
for (var i = 0; i < 3; i++) { var p = new P(1, 2, 3); built = p.s * 10 + p.n + (p instanceof P ? 100 : 0); }
function F() { return this.g.apply(this, arguments); }
var o = { g: { apply: function (t, args) { args[0] = 9; return args.length * 100 + args[0]; } } };
var replaced = F.call(o, 1, 2);
function G() { var s = 0; for (var i = 0; i < 3; i++) s += this.h.apply(this, arguments); return s; }
var q = { h: { apply: function (t, a) { a[0] = a[0] + 1; return a[0]; } } };
var same = G.call(q, 10);
function R() { this.q = 1; return { r: 2 }; }
function S() { this.q = 7; return 5; }
var own = new R().r * 10 + new S().q;
var viaMax = (function () { return Math.max.apply(null, arguments); })(3, 9, 2);
var notFn = 0;
try { (function () { return this.x.apply(this, arguments); }).call({ x: 5 }); } catch (e) { notFn = e instanceof TypeError ? 1 : 2; }
)");
    const struct {
        const char* name;
        int64_t want;
    } cases[] = {{"built", 133}, {"replaced", 209}, {"same", 36}, {"own", 27}, {"viaMax", 9}, {"notFn", 1}};
    for (const auto& c : cases) EXPECT_EQ(global(c.name), val::smi_new(c.want)) << c.name;
    // The constructor Class.create made has the forwarding entry and no fast one.
    val::JsObj* fn = val::as_obj(global("P"));
    ASSERT_NE(fn, nullptr);
    const uint32_t body = ast::ast_d(*realm->ast, uint32_t(val::full(fn)->node));
    EXPECT_NE(bc_fwd_of(*st, body), 0u);
    EXPECT_EQ(bc_fast_of(*st, body), 0u);
}

TEST_F(BcExec, RegExpLiteralsMakeANewObjectPerEvaluationOnOneCompiledPattern) {
    gc::set_stress(1);
    script(R"(
function lit() { return /a(?<d>\d+)b/gi; }
var a = lit(), b = lit();
var distinct = a !== b ? 1 : 0;
a.lastIndex = 3;
var ownIndex = b.lastIndex * 10 + a.lastIndex;
a.extra = 1;
var noShared = 'extra' in b ? 0 : 1;
var m = lit().exec('xxA42b');
var groups = m.index * 100 + Number(m.groups.d);
var flagsOk = (a.flags === 'gi' && a.source === 'a(?<d>\\d+)b' && a.global && !a.sticky) ? 1 : 0;
function count(s) { var n = 0, r = /o/g; while (r.exec(s)) n++; return n * 10 + r.lastIndex; }
var loops = 0;
for (var i = 0; i < 20; i++) loops += count('foo boo');
function sticky(s) { var r = /b/y; r.lastIndex = 1; return r.test(s) ? r.lastIndex : -1; }
var st = sticky('ab') * 10 + (sticky('ba') + 1);
function bad() { return /(/; }
var thrown = 0;
for (var i = 0; i < 3; i++) { try { bad(); } catch (e) { if (e instanceof SyntaxError) thrown++; } }
function behind() { return /(?<=\$)\d+/.exec('cost $42')[0]; }
var lb = Number(behind()) + Number(behind());
function back() { return /(\w)\1/.test('hello') ? 1 : 0; }
var br = back() + back();
)");
    gc::set_stress(0);
    const struct {
        const char* name;
        int64_t want;
    } cases[] = {{"distinct", 1}, {"ownIndex", 3}, {"noShared", 1}, {"groups", 242}, {"flagsOk", 1},
                 {"loops", 20 * 40}, {"st", 20}, {"thrown", 3}, {"lb", 84}, {"br", 2}};
    for (const auto& c : cases) EXPECT_EQ(global(c.name), val::smi_new(c.want)) << c.name;
}

TEST_F(BcExec, LiteralsMadeInOneStepKeepOrderRepeatsAndTheirOwnTables) {
    // Under collection stress: the values (fresh strings among them) must survive in the tables
    // copied from a site's template, and every evaluation gets a table of its own.
    gc::set_stress(1);
    script(R"(
function mk(x, y) { return {a: x, b: y, a: x + '!', 'c d': y + 1}; }
var o1 = mk('p', 1), o2 = mk('q', 2);
var order = Object.keys(o1).join() === 'a,b,c d' ? 1 : 0;
var repeat = (o1.a === 'p!' && o2.a === 'q!') ? 1 : 0;
o1.z = 1; delete o1.b;
var apart = (!('z' in o2) && o2.b === 2 && Object.keys(mk(0, 0)).join() === 'a,b,c d') ? 1 : 0;
var later = Object.keys(o1).join() === 'a,c d,z' ? 1 : 0;
var desc = Object.getOwnPropertyDescriptor(o2, 'c d');
var attrs = (desc.value === 3 && desc.writable && desc.enumerable && desc.configurable) ? 1 : 0;
function many(v) { return {k0: v, k1: v, k2: v, k3: v, k4: v, k5: v, k6: v, k7: v, k8: v, k9: v, k10: v, k11: v}; }
var sum = 0;
for (var i = 0; i < 30; i++) { var m = many('v' + i); sum += Object.keys(m).length + (m.k11 === 'v' + i ? 100 : 0); }
function named() { return {f: function () {}, g: () => 1, [('h')]: 2}; }
var n = named();
var names = (n.f.name === 'f' && n.g.name === 'g' && n.h === 2) ? 1 : 0;
function arr(x) { return [x, , x + 'b', ...[7, 8], x]; }
var a1 = arr('s'), a2 = arr('t');
var elems = (a1.length === 6 && !(1 in a1) && a1[2] === 'sb' && a1[4] === 8 && a2[5] === 't' && a1 !== a2) ? 1 : 0;
function long() { return [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20]; }
var l = long(); l.push(21);
var longOk = (l.length === 21 && l[19] === 20 && long().length === 20) ? 1 : 0;
)");
    gc::set_stress(0);
    const struct {
        const char* name;
        int64_t want;
    } cases[] = {{"order", 1}, {"repeat", 1}, {"apart", 1},   {"later", 1},  {"attrs", 1},
                 {"sum", 30 * 112}, {"names", 1}, {"elems", 1}, {"longOk", 1}};
    for (const auto& c : cases) EXPECT_EQ(global(c.name), val::smi_new(c.want)) << c.name;
}

TEST_F(BcExec, PropertyCachesFillHitAndMiss) {
    script("var o = {x: 1, y: 2}; var p = Object.create({z: 3});"
           "var acc = {}; var n = 0; Object.defineProperty(acc, 'x', {get() { return ++n; }});");
    uint32_t start = emit(OP_LDNAME, 1, 0, 0, uint32_t(key("o")));
    uint32_t g1 = emit(OP_GETP, 2, 1, 0, uint32_t(key("y")));
    uint32_t s1 = cache(g1);
    cache(start);
    emit(OP_HALT, 2);
    EXPECT_EQ(run(start), val::smi_new(2));
    EXPECT_NE(ic_read(*st, s1, 6), 0u) << "own slot filled";
    EXPECT_EQ(run(start), val::smi_new(2));
    // Prototype form: one link up.
    uint32_t p0 = emit(OP_LDNAME, 1, 0, 0, uint32_t(key("p")));
    uint32_t g2 = emit(OP_GETP, 2, 1, 0, uint32_t(key("z")));
    uint32_t s2 = cache(g2);
    emit(OP_HALT, 2);
    EXPECT_EQ(run(p0), val::smi_new(3));
    EXPECT_EQ(ic_read(*st, s2, 7) & 15, 1u);
    EXPECT_EQ(run(p0), val::smi_new(3));
    // An accessor is never served: the getter runs every time.
    uint32_t a0 = emit(OP_LDNAME, 1, 0, 0, uint32_t(key("acc")));
    uint32_t g3 = emit(OP_GETP, 2, 1, 0, uint32_t(key("x")));
    cache(g3);
    emit(OP_HALT, 2);
    EXPECT_EQ(run(a0), val::smi_new(1));
    EXPECT_EQ(run(a0), val::smi_new(2));
    // setp through the own-slot form, then a read-only property refuses it.
    uint32_t w0 = emit(OP_LDNAME, 1, 0, 0, uint32_t(key("o")));
    emit(OP_LDK, 2, 0, 0, konst(val::smi_new(42)));
    uint32_t sp = emit(OP_SETP, 1, 2, 0, uint32_t(key("x")));
    cache(sp);
    emit(OP_HALT, 2);
    run(w0);
    run(w0);
    EXPECT_EQ(run(start), val::smi_new(2));
    script("if (o.x !== 42) throw new Error('setp'); Object.defineProperty(o, 'x', {writable: false});");
    run(w0);
    script("if (o.x !== 42) throw new Error('read-only x was written');");
    // A read of undefined names the key.
    uint32_t u0 = emit(OP_TRY, 3, 0, 0, 0);
    emit(OP_LDUNDEF, 1);
    uint32_t g4 = emit(OP_GETP, 2, 1, 0, uint32_t(key("foo")));
    cache(g4);
    patch(u0, here());
    emit(OP_HALT, 3);
    EXPECT_EQ(message_of(run(u0)), "TypeError: Cannot read a property 'foo' of undefined or null");
}

TEST_F(BcExec, GlobalNameCachesFollowDeclarations) {
    script("var gx = 5;");
    uint32_t start = emit(OP_LDNAME, 1, 0, 0, uint32_t(key("gx")));
    uint32_t s = cache(start);
    emit(OP_HALT, 1);
    EXPECT_EQ(run(start), val::smi_new(5));
    EXPECT_EQ(ic_read(*st, s, 7), 1u) << "global object property form";
    EXPECT_EQ(run(start), val::smi_new(5));
    // A later let declaration of another name moves the count; the site refills and still reads.
    script("let other = 1; gx = 6;");
    EXPECT_EQ(run(start), val::smi_new(6));
    // A global let is form 2.
    script("let gl = 8;");
    uint32_t l0 = emit(OP_LDNAME, 1, 0, 0, uint32_t(key("gl")));
    uint32_t ls = cache(l0);
    emit(OP_HALT, 1);
    EXPECT_EQ(run(l0), val::smi_new(8));
    EXPECT_EQ(ic_read(*st, ls, 7), 2u);
    // stname through form 2, and a non-strict store of an unbound name creates a global.
    uint32_t w = emit(OP_LDK, 1, 0, 0, konst(val::smi_new(9)));
    uint32_t sn = emit(OP_STNAME, 0, 1, 1, uint32_t(key("gl")));
    cache(sn);
    uint32_t sn2 = emit(OP_STNAME, 0, 1, 1, uint32_t(key("fresh")));
    cache(sn2);
    emit(OP_HALT, 1);
    run(w);
    run(w);
    script("if (gl !== 9 || fresh !== 9) throw new Error('stname');");
}

// A declaration elsewhere moves the count the executor's probe checks; the site's next read
// still finds the object by identity and refills, rather than missing from then on.
TEST_F(BcExec, GlobalSiteRefillsAfterADeclarationElsewhere) {
    script("var gy = 7;");
    uint32_t start = emit(OP_LDNAME, 1, 0, 0, uint32_t(key("gy")));
    uint32_t s = cache(start);
    emit(OP_HALT, 1);
    EXPECT_EQ(run(start), val::smi_new(7));
    ASSERT_EQ(ic_read(*st, s, 7), 1u);
    script("let elsewhere = 1;");
    ASSERT_NE(ic_read(*st, s, 6), uint32_t(realm->global_decls));
    EXPECT_EQ(run(start), val::smi_new(7));
    EXPECT_EQ(ic_read(*st, s, 6), uint32_t(realm->global_decls));
    EXPECT_EQ(ic_read(*st, s, 7), 1u);
}

TEST_F(BcExec, EveryCollectionEmptiesTheCaches) {
    script("var o = {x: 1};");
    uint32_t start = emit(OP_LDNAME, 1, 0, 0, uint32_t(key("o")));
    cache(start);
    uint32_t g = emit(OP_GETP, 2, 1, 0, uint32_t(key("x")));
    uint32_t s = cache(g);
    emit(OP_HALT, 2);
    EXPECT_EQ(run(start), val::smi_new(1));
    ASSERT_NE(ic_read(*st, s, 6), 0u);
    gc::collect();
    for (uint32_t k = 0; k < IC_WORDS * st->ic_slot_count; k++) EXPECT_EQ(st->ic_words.ptr[k], 0u) << k;
}

TEST_F(BcExec, CachesStaySoundWhileALoopAllocatesUnderCollectionStress) {
    // Each turn makes a fresh object {x: i} and reads x through one site: a stale identity or
    // own-slot entry after a collection would read another object's value.
    uint64_t kx = key("x");
    uint32_t start = emit(OP_LDK, 1, 0, 0, konst(val::smi_new(0)));  // i
    emit(OP_LDK, 6, 0, 0, konst(val::smi_new(0)));                    // sum
    emit(OP_LDK, 7, 0, 0, konst(val::smi_new(1)));
    emit(OP_LDK, 8, 0, 0, konst(val::smi_new(40)));
    uint32_t top = here();
    emit(OP_LT, 9, 1, 8);
    uint32_t out = emit(OP_JF, 0, 9, 0, 0);
    emit(OP_NEWOBJ, 2);
    emit(OP_DEFP, 2, 1, 0, uint32_t(kx));
    emit(OP_NEWARR, 3, 1, 2);  // more allocation
    uint32_t g = emit(OP_GETP, 4, 2, 0, uint32_t(kx));
    cache(g);
    emit(OP_ADD, 6, 6, 4);
    emit(OP_ADD, 1, 1, 7);
    emit(OP_JMP, 0, 0, 0, top);
    patch(out, here());
    emit(OP_HALT, 6);
    gc::set_stress(1);
    uint64_t r = run(start);
    gc::set_stress(0);
    EXPECT_EQ(r, val::smi_new(780));
}

class BcIter : public BcExec {
public:
    // it yields 0, 1, 2, ... up to 5; closed counts return() calls.
    void SetUp() override {
        BcExec::SetUp();
        script("var it = {i: 0, closed: 0, [Symbol.iterator]() { return this; },"
               "  next() { return {done: this.i >= 5, value: this.i++}; },"
               "  return() { this.closed++; return {}; }};");
    }
    // for (v of it) { if (v == stop_at) leave }: the leave is a jump to the loop's exit, or a
    // throw caught by a try outside the loop (outside) or inside it (inside).
    enum Leave { BREAK, THROW_OUTSIDE, THROW_INSIDE, RETURN };
    uint32_t loop(Leave how, int64_t stop_at) {
        uint32_t start = emit(OP_LDNAME, 0, 0, 0, uint32_t(key("it")));
        uint32_t t = how == THROW_OUTSIDE ? emit(OP_TRY, 9, 0, 0, 0) : 0;
        emit(OP_ITEMS, 1, 0, 0);
        uint32_t top = emit(OP_ITNEXT, 3, 1, 0, 0);
        uint32_t in = how == THROW_INSIDE ? emit(OP_TRY, 9, 0, 0, 0) : 0;
        uint32_t skip = emit(OP_JK, 0, 3, uint32_t(stop_at), 0);
        uint32_t cont = emit(OP_JMP, 0, 0, 0, 0);
        patch(skip, here());
        uint32_t brk = 0;
        if (how == BREAK) brk = emit(OP_JMP, 0, 0, 0, 0);
        if (how == RETURN) emit(OP_RET, 0, 3);
        if (how == THROW_OUTSIDE || how == THROW_INSIDE) emit(OP_THROW, 0, 3);
        patch(cont, here());
        if (how == THROW_INSIDE) {
            emit(OP_ENDTRY, 0);
            uint32_t j = emit(OP_JMP, 0, 0, 0, 0);
            patch(in, here());
            patch(j, here());
        }
        emit(OP_JMP, 0, 0, 0, top);
        patch(top, here());
        if (brk) patch(brk, here());
        if (t) patch(t, here());
        emit(OP_HALT, 3);
        return start;
    }
    int64_t field(const char* name) {
        Result<uint64_t> v = interp::get_prop(realm, global("it"), key(name));
        EXPECT_TRUE(v.ok());
        return val::smi_int(v.value);
    }
};

TEST_F(BcIter, ValuesComeOneAtATimeAndEarlyExitsClose) {
    struct IterCase {
        const char* what;
        Leave how;
        int64_t stop_at;
        int64_t taken;   // it.i afterwards
        int64_t closed;  // return() calls
    };
    const IterCase cases[] = {
        {"exhausted: nothing to close", BREAK, 99, 6, 0},
        {"break closes", BREAK, 2, 3, 1},
        {"return closes", RETURN, 1, 2, 1},
        {"throw caught outside the loop closes", THROW_OUTSIDE, 3, 4, 1},
        {"throw caught inside the loop keeps it open", THROW_INSIDE, 2, 6, 0},
    };
    for (const IterCase& t : cases) {
        script("it.i = 0; it.closed = 0;");
        run(loop(t.how, t.stop_at));
        EXPECT_EQ(field("i"), t.taken) << t.what;
        EXPECT_EQ(field("closed"), t.closed) << t.what;
        if (t.how == RETURN) {
            EXPECT_EQ(h->ctx.state, ST_RETURN) << t.what;
        }
        h->ctx.state = ST_NORMAL;
    }
    // An uncaught throw from the loop body closes too, and the throw stays.
    script("it.i = 0; it.closed = 0;");
    uint32_t start = emit(OP_LDNAME, 0, 0, 0, uint32_t(key("it")));
    emit(OP_ITEMS, 1, 0, 0);
    uint32_t top = emit(OP_ITNEXT, 3, 1, 0, 0);
    emit(OP_THROW, 0, 3);
    emit(OP_JMP, 0, 0, 0, top);
    patch(top, here());
    emit(OP_HALT, 3);
    run(start);
    EXPECT_EQ(h->ctx.state, ST_THROW);
    EXPECT_EQ(realm->completion, val::smi_new(0));
    h->ctx.state = ST_NORMAL;
    EXPECT_EQ(field("closed"), 1);
}

TEST_F(BcIter, PlainArraysAreWalkedLiveAndForInTakesKeys) {
    script("var arr = [1, , 3]; Array.prototype[1] = 20; var obj = {a: 1, b: 2};");
    // sum of for (v of arr): the hole reads through the prototype.
    uint32_t start = emit(OP_LDNAME, 0, 0, 0, uint32_t(key("arr")));
    emit(OP_LDK, 5, 0, 0, konst(val::smi_new(0)));
    emit(OP_ITEMS, 1, 0, 0);
    uint32_t top = emit(OP_ITNEXT, 3, 1, 0, 0);
    emit(OP_ADD, 5, 5, 3);
    emit(OP_JMP, 0, 0, 0, top);
    patch(top, here());
    emit(OP_HALT, 5);
    EXPECT_EQ(run(start), val::smi_new(24));
    script("delete Array.prototype[1];");
    // for-in keys, and for-in over null runs nothing.
    start = emit(OP_LDNAME, 0, 0, 0, uint32_t(key("obj")));
    emit(OP_NEWARR, 5, 0, 0);
    emit(OP_ITEMS, 1, 0, 1);
    top = emit(OP_ITNEXT, 3, 1, 0, 0);
    emit(OP_APUSH, 5, 3, 0);
    emit(OP_JMP, 0, 0, 0, top);
    patch(top, here());
    emit(OP_LDK, 0, 0, 0, konst(val::realm_null(realm)));
    emit(OP_ITEMS, 1, 0, 1);
    uint32_t t2 = emit(OP_ITNEXT, 3, 1, 0, 0);
    emit(OP_APUSH, 5, 3, 0);
    patch(t2, here());
    emit(OP_HALT, 5);
    val::JsObj* keys = val::as_obj(run(start));
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->length, 2u);
}

TEST_F(BcExec, PrototypeDepthAndGivingUp) {
    script("var o5 = {deep: 5}; for (var k = 0; k < 5; k++) o5 = Object.create(o5);"
           "var o4 = {deep: 4}; for (var k = 0; k < 4; k++) o4 = Object.create(o4);"
           "var many = []; for (var k = 0; k < 12; k++) many.push(Object.create(Object.assign(new Date(0), {v: k})));");
    for (const char* name : {"o4", "o5"}) {
        const bool four = std::string(name) == "o4";
        uint32_t start = emit(OP_LDNAME, 1, 0, 0, uint32_t(key(name)));
        uint32_t g = emit(OP_GETP, 2, 1, 0, uint32_t(key("deep")));
        uint32_t s = cache(g);
        emit(OP_HALT, 2);
        EXPECT_EQ(run(start), val::smi_new(four ? 4 : 5));
        EXPECT_EQ(ic_read(*st, s, 7) != 0, four) << name << ": cached four links up, not five";
        EXPECT_EQ(run(start), val::smi_new(four ? 4 : 5));
    }
    // Register 0 (the run's argument) picks the object, each inheriting v from a Date (which no
    // own-slot or prototype form serves): the site gives its identity form up at the eighth miss.
    uint32_t start = emit(OP_LDNAME, 1, 0, 0, uint32_t(key("many")));
    emit(OP_GETI, 4, 1, 0);
    uint32_t g = emit(OP_GETP, 2, 4, 0, uint32_t(key("v")));
    uint32_t s = cache(g);
    emit(OP_HALT, 2);
    for (int64_t k = 0; k < 12; k++) {
        const uint64_t arg = val::smi_new(k);
        EXPECT_EQ(run(start, &arg, 1), val::smi_new(k));
        const bool gave_up = (ic_read(*st, s, 3) & 0x80000000u) != 0;
        EXPECT_EQ(gave_up, k >= 7) << "after " << k + 1 << " objects";
    }
}

// A prototype hit proves the receiver lacks the key by its table's keys_seen bits, which many keys
// share: a receiver that gains the key, or one holding a key of the same bit, must
// still be probed and answer its own property.
TEST_F(BcExec, PrototypeHitsSeeEveryShadowingOwnProperty) {
    const uint64_t before = bc_stats_compiled(*st);
    script(R"(
        function check(got, want, what) { if (got !== want) throw new Error(what + ': ' + got); }
        function P() {} P.prototype.m = 'proto';
        function Q() {} Q.prototype = Object.create(P.prototype);
        function rd(o) { return o.m; }
        var names = [];
        for (var i = 0; i < 80; i++) names.push('k' + i);
        var objs = [];
        for (var j = 0; j < 80; j++) { var o = j % 2 ? new Q() : new P(); o[names[j]] = j; objs.push(o); }
        for (var r = 0; r < 3; r++)
            for (var j = 0; j < 80; j++) check(rd(objs[j]), 'proto', 'inherited, round ' + r);
        for (var j = 0; j < 80; j += 3) objs[j].m = j;
        for (var j = 0; j < 80; j++) check(rd(objs[j]), j % 3 ? 'proto' : j, 'own after the add ' + j);
        for (var j = 0; j < 80; j += 3) delete objs[j].m;
        for (var j = 0; j < 80; j++) check(rd(objs[j]), 'proto', 'inherited again ' + j);
        var big = new Q();
        for (var i = 0; i < 80; i++) big[names[i]] = i;
        check(rd(big), 'proto', 'a grown table without the key');
        big.m = 'own'; check(rd(big), 'own', 'a grown table with it');
        Object.defineProperty(Q.prototype, 'm', {get: function () { return 'getter'; }, configurable: true});
        check(rd(new Q()), 'getter', 'an accessor between receiver and holder');
        delete Q.prototype.m; Object.setPrototypeOf(Q.prototype, {m: 'moved'});
        check(rd(new Q()), 'moved', 'a new prototype link'); check(rd(new P()), 'proto', 'the other chain');
        var lit = {a: 1, b: 2, m: 'literal'}; check(rd(lit), 'literal', 'a literal own');
        check(rd(Object.create(lit)), 'literal', 'a literal on the chain');
    )");
    EXPECT_GT(bc_stats_compiled(*st), before) << "the functions ran as bytecode";
}


// One read site meeting receivers of several prototypes that inherit a method from different
// depths: the memo by prototype and key serves every kind, and each change to a chain object
// (a redefinition, a shadowing key on an intermediate prototype, a getter, a new prototype link,
// a delete) or the receiver's own key is seen at once.
TEST_F(BcExec, PrototypeMemoServesSeveralReceiverKinds) {
    const uint64_t before = bc_stats_compiled(*st);
    script(R"(
        function check(got, want, what) { if (got !== want) throw new Error(what + ': ' + got); }
        function Base() {} Base.prototype.m = function () { return 'base'; };
        function sub(parent) { function S() {} S.prototype = Object.create(parent.prototype); return S; }
        var A = sub(Base), B = sub(Base), C = sub(A), D = sub(C);
        function rd(o) { return o.m(); }
        var objs = [new A(), new B(), new C(), new D(), new Base()];
        function all(want, what) {
            for (var r = 0; r < 4; r++)
                for (var j = 0; j < objs.length; j++) check(rd(objs[j]), want[j], what + ' ' + j);
        }
        all(['base', 'base', 'base', 'base', 'base'], 'inherited');
        Base.prototype.m = function () { return 'new'; };
        all(['new', 'new', 'new', 'new', 'new'], 'redefined');
        C.prototype.m = function () { return 'c'; };
        all(['new', 'new', 'c', 'c', 'new'], 'shadowed in the middle');
        Object.defineProperty(A.prototype, 'm', {get: function () { return function () { return 'got'; }; },
                                                 configurable: true});
        all(['got', 'new', 'c', 'c', 'new'], 'a getter');
        delete C.prototype.m;
        all(['got', 'new', 'got', 'got', 'new'], 'deleted');
        Object.setPrototypeOf(B.prototype, {m: function () { return 'moved'; }});
        all(['got', 'moved', 'got', 'got', 'new'], 'a new link');
        objs[3].m = function () { return 'set'; };  // an inherited getter without a setter: no own key
        all(['got', 'moved', 'got', 'got', 'new'], 'a refused store');
        Object.defineProperty(objs[3], 'm', {value: function () { return 'own'; }, configurable: true});
        all(['got', 'moved', 'got', 'own', 'new'], 'an own key');
        delete objs[3].m; delete A.prototype.m;
        all(['new', 'moved', 'new', 'new', 'new'], 'back to the base');
    )");
    EXPECT_GT(bc_stats_compiled(*st), before) << "the functions ran as bytecode";
}

TEST_F(BcExec, RegExpReceiversTakeTheOwnAndPrototypeCaches) {    script("var re = /b/g;");
    // re.lastIndex = 7 through the own-slot form; re.exec through the prototype form.
    uint32_t w0 = emit(OP_LDNAME, 1, 0, 0, uint32_t(key("re")));
    emit(OP_LDK, 2, 0, 0, konst(val::smi_new(7)));
    uint32_t sp = emit(OP_SETP, 1, 2, 0, uint32_t(key("lastIndex")));
    const uint32_t s_store = cache(sp);
    uint32_t g1 = emit(OP_GETP, 3, 1, 0, uint32_t(key("exec")));
    const uint32_t s_exec = cache(g1);
    uint32_t g2 = emit(OP_GETP, 2, 1, 0, uint32_t(key("lastIndex")));
    const uint32_t s_read = cache(g2);
    emit(OP_HALT, 2);
    for (int i = 0; i < 3; i++) EXPECT_EQ(run(w0), val::smi_new(7)) << i;
    EXPECT_NE(ic_read(*st, s_store, 6), 0u) << "store site's own slot";
    EXPECT_NE(ic_read(*st, s_read, 6), 0u) << "read site's own slot";
    EXPECT_EQ(ic_read(*st, s_exec, 7) & 15, 1u) << "exec one link up";
    // A read-only lastIndex refuses the cached store.
    script("re.lastIndex = 1; Object.defineProperty(re, 'lastIndex', {writable: false});");
    EXPECT_EQ(run(w0), val::smi_new(1));

    const uint64_t before = bc_stats_compiled(*st);
    script(R"(
        function check(got, want, what) { if (got !== want) throw new Error(what + ': ' + got); }
        function reset(r, v) { r.lastIndex = v; return r.lastIndex; }
        function strictReset(r) { 'use strict'; r.lastIndex = 2; }
        function run1(r, s) { r.lastIndex = 0; var m = r.exec(s); return m ? m.index : -1; }
        var rs = [/a/g, /b/y, /c/, /(?<x>d)/gd, new RegExp('e', 'g')];
        for (var k = 0; k < 3; k++)
            for (var i = 0; i < rs.length; i++) {
                check(reset(rs[i], i + 1), i + 1, 'lastIndex ' + i);
                check(run1(rs[i], 'xxabcde'.slice(0, 2) + 'abcde'.charAt(i)), i === 1 ? -1 : 2, 'exec ' + i);
            }
        var own = /a/g; own.exec = function () { return {index: 99}; };
        check(run1(own, 'a'), 99, 'an own exec shadows the prototype one');
        var moved = Object.setPrototypeOf(/a/g, {exec: function () { return {index: 42}; }});
        check(run1(moved, 'a'), 42, 'an exec on another prototype');
        var frozen = Object.freeze(/a/g);
        check(reset(frozen, 5), 0, 'a frozen RegExp keeps its lastIndex');
        var threw = 0; try { strictReset(frozen); } catch (e) { threw = e instanceof TypeError ? 1 : 0; }
        check(threw, 1, 'a strict store to a read-only lastIndex throws');
        var saved = RegExp.prototype.exec;
        RegExp.prototype.exec = function () { return {index: 7}; };
        check(run1(/a/, 'a'), 7, 'a replaced prototype exec');
        RegExp.prototype.exec = saved;
        check(run1(/a/, 'ba'), 1, 'the built-in exec again');
        check(reset(rs[0], 'x'), 'x', 'any value');
    )");
    EXPECT_GT(bc_stats_compiled(*st), before) << "the functions ran as bytecode";
}

TEST_F(BcExec, ReadinessCheckFailsWithoutAJitAndLeavesTheSwitchOff) {
    Result<uint8_t> ok = interp::jit_lage_pruefen(realm);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.value, 1) << "the layout self-test passes on this build";
    uint32_t start = countdown(*this, 3, false);
    EXPECT_EQ(run(start), val::smi_new(0));
    EXPECT_EQ(interp::jit_bereitschaft(), 2u);
    EXPECT_EQ(interp::jit_bereit_grund(), interp::JIT_GRUND_KONFIG) << "the statistics line names the reason";
    EXPECT_EQ(interp::jit_an(), 0u);
    EXPECT_NE(interp::g_jit_tafel[0], 0u) << "the helper table was filled";
}

}  // namespace

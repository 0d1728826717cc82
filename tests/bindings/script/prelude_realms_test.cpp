// Documents set up in one process never share what the prelude makes: two machines with a page
// each at the same time, and one machine's pages in turn over the kept syntax tree, each page's
// prelude-made objects and functions changed in one and found as made in the other; and each
// realm's built-ins its own.
#include <gtest/gtest.h>

#include <string>

#include "bindings/script/prelude_bed.h"
#include "bindings/script/script.h"
#include "bindings/script/script_prelude.h"
#include "foundation/gc.h"

namespace {

using prelude_bed::Case;
using prelude_bed::check_all;
using prelude_bed::Machine;

class Tiers : public ::testing::TestWithParam<uint32_t> {};
INSTANTIATE_TEST_SUITE_P(PreludeRealms, Tiers, ::testing::Values(0u, 1u), [](const auto& i) {
    return i.param ? std::string("Bytecode") : std::string("Tree");
});

const char kUrl[] = "https://example.org/dir/page.html";

// Changes to prelude-made members: a function it puts, a record it makes, a lazily made interface
// and its prototype, the Object prototype the prelude's records use, and a closure's own state.
const char kChange[] =
    "performance.now.mark = 'a'; performance.timing.navigationStart = -1;"
    "ReadableStream.prototype.getReader = function () { return 'a' }; ReadableStream.mark = 'a';"
    "Object.prototype.leaked = 'a'; performance.mark('only-a');"
    "Object.defineProperty(window, 'btoa', {value: function () { return 'a' }});"
    "'changed'";

// What a page whose prelude ran untouched answers.
const Case kPristine[] = {
    {"typeof performance.now.mark", "undefined"},
    {"performance.timing.navigationStart === performance.timeOrigin", "true"},
    {"typeof ReadableStream.mark + typeof new ReadableStream().getReader().read", "undefinedfunction"},
    {"'leaked' in {}", "false"},
    {"performance.getEntriesByName('only-a').length", "0"},
    {"btoa('foo')", "Zm9v"},
    {"performance.now.constructor === Function && ReadableStream instanceof Function", "true"},
};

TEST_P(Tiers, TwoLivePagesShareNothingThePreludeMade) {
    Machine a(GetParam());
    Machine b(GetParam());
    ASSERT_TRUE(a.open("<p>a</p>", kUrl));
    ASSERT_TRUE(b.open("<p>b</p>", kUrl));
    EXPECT_EQ(a.log(), "");
    EXPECT_EQ(b.log(), "");
    EXPECT_EQ(a.eval(kChange), "changed");
    gc::collect();
    check_all(b, kPristine, std::size(kPristine));
    // The change stayed where it was made.
    EXPECT_EQ(a.eval("performance.now.mark + ReadableStream.mark + ({}).leaked + btoa('x')"), "aaaa");
    // Each realm has built-ins of its own.
    ASSERT_NE(a.m->realm, nullptr);
    ASSERT_NE(b.m->realm, nullptr);
    EXPECT_NE(a.m->realm, b.m->realm);
    EXPECT_NE(a.m->realm->global, b.m->realm->global);
    for (uint64_t p : {val::PROTO_OBJECT, val::PROTO_FUNCTION})
        EXPECT_NE(val::realm_proto(a.m->realm, p), val::realm_proto(b.m->realm, p));
}

TEST_P(Tiers, TheNextPageOfOneMachineStartsFromAFreshPrelude) {
    Machine t(GetParam());
    ASSERT_TRUE(t.open("<p>1</p>", kUrl));
    EXPECT_EQ(t.eval(kChange), "changed");
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(t.open("<p>2</p>", kUrl));
        EXPECT_EQ(script::prelude_reused(), 1);
        EXPECT_EQ(t.log(), "");
        check_all(t, kPristine, std::size(kPristine));
        EXPECT_EQ(t.eval(kChange), "changed");
    }
}

}  // namespace

// Custom properties and var(): inheritance, cascade of custom properties, substitution, cycles,
// fallbacks, and the limits that keep hostile values cheap.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "cascade_page.h"
#include "foundation/gc.h"

namespace {

using cpage::add;
using cpage::add_sheet;
using cpage::color_of;
using cpage::ids;
using cpage::Page;

// --v0: var(--v1) var(--v1); ... --v{n-1}: x — the value doubles per level.
std::string fan_out(int n, const char* last) {
    // With n = 3 and last = "green" the rule reads --v0: var(--v1) var(--v1); --v1: var(--v2)
    // var(--v2); --v2: green, so --v0 would expand to four greens. With n = 20, --v0 would expand
    // to 2^19 = 524288 copies of the last text.
    std::string s = "p {";
    for (int i = 0; i + 1 < n; i++)
        s += " --v" + std::to_string(i) + ": var(--v" + std::to_string(i + 1) + ") var(--v" + std::to_string(i + 1) +
             ");";
    // The last property holds no var() and ends the chain, which is why the loop stops one short
    // of n.
    s += " --v" + std::to_string(n - 1) + ": " + last + "; }";
    return s;
}

// The css is written for a single p element with id x and class c; want is the text that color_of
// answers for it.
struct Case {
    std::string name;
    std::string css;
    std::string want;  // winning colour on <p id=x>
};

// Runs the table with the fingerprint switch set as asked and puts the switch back to true at the
// end. The checks in the loop are EXPECTs, which do not return early, so a failing case cannot
// leave the switch off for later tests.
void run_cases(bool fingerprints) {
    cascade::cascade_var_hash(fingerprints);
    // 63 and 64 sit on either side of a six-bit boundary: a key with six bits for ids would wrap
    // 64 to 0 or clamp it to 63. In both cases built from these the 63-id rule is written later,
    // so a tie would show up as red.
    const std::string s64 = ids(64), s63 = ids(63);
    // Many failing references follow one pattern: a weak "p { color: green }" and a stronger p.c
    // rule whose var() cannot be resolved. Green as the result proves that the broken declaration
    // leaves the cascade and the next best one wins, rather than the property ending up without a
    // winner.
    const Case cases[] = {
        {"declared on the element", "p { --c: green; color: var(--c) }", "green"},
        {"higher specificity wins among custom properties", "p.c { --c: green } p { --c: red } p { color: var(--c) }",
         "green"},
        {"later rule wins a tie", "p { --c: red } p { --c: green } p { color: var(--c) }", "green"},
        {"important custom property wins", "p { --c: green !important } p { --c: red } p { color: var(--c) }",
         "green"},
        {"64 ids beat 63 ids in the key", s64 + " { --c: green } " + s63 + " { --c: red } p { color: var(--c) }",
         "green"},
        {"64 ids beat 63 ids for deferred declarations",
         s64 + " { color: var(--g) } " + s63 + " { color: var(--r) } p { --g: green; --r: red }", "green"},
        {"missing name drops the declaration", "p { color: green } p.c { color: var(--missing) }", "green"},
        {"fallback", "p { color: var(--missing, green) }", "green"},
        {"fallback keeps everything after the first comma", "p { color: var(--m, rgb(0, 128, 0)) }", "rgb(0, 128, 0)"},
        {"initial is the guaranteed-invalid value: fallback applies",
         "p { --a: initial; color: var(--a, green) }", "green"},
        {"initial in capitals with spaces", "p { --a:  INITIAL ; color: var(--a, green) }", "green"},
        {"a reference to initial is invalid too", "p { --a: initial; --b: var(--a); color: var(--b, green) }",
         "green"},
        {"initial without fallback drops the declaration",
         "p { color: green } p.c { --a: initial; color: var(--a) }", "green"},
        {"function name is case-insensitive", "p { --c: green; color: VAR(--c) }", "green"},
        {"name without hyphens fails", "p { color: green } p.c { --c: red; color: var(c) }", "green"},
        {"bare -- fails", "p { color: green } p.c { color: var(--) }", "green"},
        {"reference resolved through another", "p { --a: var(--b); --b: green; color: var(--a) }", "green"},
        {"cycle drops the declaration", "p { color: green } p.c { --a: var(--b); --b: var(--a); color: var(--a) }",
         "green"},
        {"cycle members are invalid: fallback applies", "p { --a: var(--b); --b: var(--a); color: var(--a, green) }",
         "green"},
        {"cycle through fallbacks is still a cycle",
         "p { --a: var(--b, red); --b: var(--a, red); color: var(--a, green) }", "green"},
        {"a property outside the cycle takes its fallback",
         "p { --x: var(--a, green); --a: var(--b); --b: var(--a); color: var(--x) }", "green"},
        {"self reference", "p { --a: var(--a); color: var(--a, green) }", "green"},
        {"exponential cycle finishes", "p { --a: var(--b) var(--b); --b: var(--a) var(--a); color: var(--a, green) }",
         "green"},
        {"fan-out past the length cap is invalid", fan_out(20, "x") + " p { color: var(--v0, green) }", "green"},
        {"fan-out within the cap substitutes", fan_out(3, "green") + " p { color: var(--v2) }", "green"},
        {"24 levels of references fail", fan_out(24, "x") + " p { color: green } p.c { color: var(--v0) }", "green"},
    };
    // A fresh page per case keeps the sheets of earlier cases from taking part in the cascade.
    for (const Case& c : cases) {
        Page p;
        cpage::page_init(p);
        add_sheet(p, c.css);
        // The element has no parent, so no custom property can be inherited, and its class makes
        // p.c rules match with more specificity than p rules.
        Elem* e = add(p, nullptr, "p", {{"id", "x"}, {"class", "c"}});
        Winners w;
        // The clock starts after the sheet is added, so the limit covers finding the winner and
        // not parsing. It is there for the cycle and fan-out cases, where plain expansion would
        // grow exponentially.
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(color_of(p, w, e), c.want) << c.name << (fingerprints ? "" : " (no fingerprints)");
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_LT(ms, 3000) << c.name;
        cpage::page_free(p);
    }
    cascade::cascade_var_hash(true);
}

TEST(CascadeVar, Table) { run_cases(true); }
// The same table must give the same winners with fingerprints switched off, so they may change the
// cost of a lookup but not its answer.
TEST(CascadeVar, TableWithoutFingerprints) { run_cases(false); }

// The root goes first because its map is handed to both children as the inherited one. The last
// argument of color_of receives the map that holds for the element itself.
TEST(CascadeVar, Inheritance) {
    Page p;
    cpage::page_init(p);
    add_sheet(p, ":root { --c: red } p { color: var(--c) } p.own { --c: blue }");
    Elem* root = add(p, nullptr, "html");
    Elem* a = add(p, root, "p", {{"class", "own"}});
    Elem* b = add(p, root, "p");
    Winners w;
    VarMap* root_vars = nullptr;
    VarMap* a_vars = nullptr;
    VarMap* b_vars = nullptr;
    // The root declares --c but no colour, hence "-"; its map must be filled in all the same.
    EXPECT_EQ(color_of(p, w, root, nullptr, nullptr, &root_vars), "-");
    ASSERT_NE(root_vars, nullptr);
    EXPECT_EQ(color_of(p, w, a, root_vars, nullptr, &a_vars), "blue");
    EXPECT_EQ(color_of(p, w, b, root_vars, nullptr, &b_vars), "red");
    // The child with its own --c gets a new map linked to the root's; writing blue into the shared
    // map would turn its sibling blue as well.
    EXPECT_NE(a_vars, root_vars);
    EXPECT_EQ(a_vars->parent, root_vars);
    EXPECT_EQ(b_vars, root_vars) << "an element without custom properties shares its parent's map";
    // Both a_vars and its parent hold --c. A count that added up the whole chain would give 2, so
    // the expected 1 shows that the inherited entry is not counted again.
    EXPECT_EQ(cascade::vars_count(a_vars), 1u);
    cpage::page_free(p);
}

// A deep tree where every element declares a custom property that references its parent's:
// each element's chain of references is followed at most 24 levels, whatever the depth.
TEST(CascadeVar, DeepChainOfMaps) {
    Page p;
    cpage::page_init(p);
    add_sheet(p, "p.z { --v0: green }");
    // Even the short run under stress goes well past the limit of 24, so both outcomes are seen.
    const int depth = gc::stress() ? 60 : 1000;
    Node* parent = nullptr;
    VarMap* vars = nullptr;
    Winners w;
    auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < depth; k++) {
        // The first element uses --v0 straight from the sheet. At k = 2 the style is "--v2:
        // var(--v1); color: var(--v2)", where --v1 was declared on the parent.
        std::string style = k == 0 ? "color: var(--v0)" :
                                     "--v" + std::to_string(k) + ": var(--v" + std::to_string(k - 1) +
                                         "); color: var(--v" + std::to_string(k) + ")";
        Elem* e = add(p, parent, "p", {{"class", "z"}});
        // Starts as null for each element, so a map left over from the previous round cannot be
        // mistaken for this one's.
        VarMap* own = nullptr;
        ASSERT_EQ(cascade::cascade_elem_winners(p.rules, e, vars, p.ctx, w, cpage::inline_style(style), &own), 0u);
        // At k = 23 the names --v23 down to --v0 make 24 levels and still resolve. At k = 24 there
        // are 25, so the colour has no winner.
        EXPECT_EQ(cpage::win(w, cascade::prop_color), k <= 23 ? "green" : "-") << "depth " << k;
        // The sheet declares --v0 on each of these elements, so each has a map of its own and the
        // chain of maps grows with the depth.
        vars = own;
        parent = e;
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // Under collection at every allocation the time is the collector's, not the chain's.
    if (!gc::stress()) EXPECT_LT(ms, 10000);
    cpage::page_free(p);
}

// var(--m) stands for two values, so a shorthand can be split into its sides only once the text
// has been put in: margin becomes 1px 2px, that is 1px above and below and 2px at the sides.
TEST(CascadeVar, ShorthandExpandsAfterSubstitution) {
    Page p;
    cpage::page_init(p);
    add_sheet(p,
              "p { --m: 1px 2px; margin: var(--m); margin-top: 9px } p { margin-left: 7px } "
              "p { padding-top: 9px; padding: var(--m) }");
    // The style attribute is empty; the inline declarations reach the cascade through inl instead.
    Elem* e = add(p, nullptr, "p", {{"style", ""}});
    Winners w;
    DeclVec* inl = cpage::inline_style("border-top-width: var(--m, 3px); border-top-width: 4px");
    ASSERT_EQ(cascade::cascade_elem_winners(p.rules, e, nullptr, p.ctx, w, inl, nullptr), 0u);
    // Substituted declarations are offered last but keep their place in the block: what is
    // written after them in the same block still wins.
    EXPECT_EQ(cpage::win(w, cascade::prop_margin_top), "9px");
    // Offsets from the top run clockwise: +1 is the right side, which takes 2px from --m, and +3
    // is the left, where the later margin-left: 7px beats the shorthand's 2px.
    EXPECT_EQ(cpage::win(w, cascade::prop_margin_top + 1), "2px");
    EXPECT_EQ(cpage::win(w, cascade::prop_margin_top + 3), "7px");
    // Here the shorthand comes second in its block, so its 1px replaces the 9px written before it.
    EXPECT_EQ(cpage::win(w, cascade::prop_padding_top), "1px");
    EXPECT_EQ(cpage::win(w, cascade::prop_border_top_width), "4px");
    cpage::page_free(p);
}

// Thousands of custom properties on one element, and a value referencing each of them.
TEST(CascadeVar, ManyNames) {
    Page p;
    cpage::page_init(p);
    // With 5000 names and as many references, scanning a list for each one would take about 12.5
    // million comparisons.
    const int n = gc::stress() ? 200 : 5000;
    std::string decls, refs;
    for (int i = 0; i < n; i++) {
        decls += "--n" + std::to_string(i) + ": a; ";
        refs += " var(--n" + std::to_string(i) + ")";
    }
    // The width is there for the cost of its references and its value is not checked. The colour
    // depends on --last alone.
    add_sheet(p, "p { " + decls + "--last: green } p { color: var(--last); width: calc(0px" + refs + ") }");
    Elem* e = add(p, nullptr, "p");
    Winners w;
    VarMap* vars = nullptr;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(color_of(p, w, e, nullptr, nullptr, &vars), "green");
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(ms, 5000);
    // One more than n, for --last.
    EXPECT_EQ(cascade::vars_count(vars), uint64_t(n + 1));
    EXPECT_NE(vars->by_fp, nullptr);
    // A name from the middle is found, while --n followed by n, one past the last declared number,
    // must miss and not return a neighbour.
    EXPECT_NE(cascade::vars_lookup(vars, ctest::chain("--n" + std::to_string(n / 2))), nullptr);
    EXPECT_EQ(cascade::vars_lookup(vars, ctest::chain("--n" + std::to_string(n))), nullptr);
    cpage::page_free(p);
}

TEST(CascadeVar, SubstitutionSharesWhatHoldsNoVar) {
    Page p;
    cpage::page_init(p);
    Result<VarMap*> m = cascade::varmap_new(nullptr);
    ASSERT_EQ(m.status, 0u);
    EXPECT_EQ(cascade::vars_put(m.value, ctest::chain("--w"), ctest::parse("5px")), 0u);
    // Putting a name a second time replaces its value and adds no entry: the count stays 1 and the
    // substitution below yields 7px.
    EXPECT_EQ(cascade::vars_put(m.value, ctest::chain("--w"), ctest::parse("7px")), 0u);
    EXPECT_EQ(cascade::vars_count(m.value), 1u);
    Cv* value = ctest::parse("calc(var(--w) + 10px) solid");
    bool ok = false;
    Result<Cv*> r = cascade::substitute_vars(value, m.value, ok);
    ASSERT_EQ(r.status, 0u);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ctest::item(r.value), "<calc(7px + 10px) solid>");
    // The input value must stay unchanged, since the same declaration can be resolved against
    // other maps. Whitespace counts as a kid, so calc() is kid 0 and solid is kid 2.
    EXPECT_NE(cv::cv_kid(r.value, 0), cv::cv_kid(value, 0)) << "the calc() holding var() is copied";
    EXPECT_EQ(cv::cv_kid(r.value, 2), cv::cv_kid(value, 2)) << "items without var() are shared";
    // An undefined name without a fallback is reported through ok, not through the status.
    r = cascade::substitute_vars(ctest::parse("var(--nope)"), m.value, ok);
    EXPECT_FALSE(ok);
    // A comma with nothing after it is a valid, empty fallback: ok turns true again and the result
    // is an empty list.
    r = cascade::substitute_vars(ctest::parse("var(--nope,)"), m.value, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ctest::item(r.value), "<>");
    EXPECT_EQ(cascade::vars_lookup(m.value, ctest::chain("--nope")), nullptr);
    cpage::page_free(p);
}

TEST(CascadeVar, Recognisers) {
    struct Case {
        const char* name;
        bool custom;
    };
    // A custom name needs at least one character after the two hyphens, and a third hyphen counts
    // as one.
    const Case names[] = {{"--a", true}, {"--", false}, {"-a", false}, {"---", true}, {"", false}};
    for (const Case& c : names) EXPECT_EQ(cascade::is_custom_name(ctest::chain(c.name)), c.custom) << c.name;
    // The search goes down into nested functions and parentheses, ignores case and compares the
    // whole function name, so vars() does not match.
    EXPECT_TRUE(cascade::has_var(ctest::parse("a calc(1px + (Var(--x)))")));
    EXPECT_FALSE(cascade::has_var(ctest::parse("a calc(1px + (vars(--x)))")));
    EXPECT_FALSE(cascade::has_var(nullptr));
    // A null chain has a fixed, nonzero fingerprint.
    EXPECT_EQ(cascade::chain_fp(nullptr), 0xCBF29CE484222325ull);
    // The two chains are separate objects, so the fingerprint must come from the text and not from
    // the address.
    EXPECT_EQ(cascade::chain_fp(ctest::chain("--a")), cascade::chain_fp(ctest::chain("--a")));
    EXPECT_NE(cascade::chain_fp(ctest::chain("--a")), cascade::chain_fp(ctest::chain("--b")));
}

}  // namespace

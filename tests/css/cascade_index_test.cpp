// The rule index: where alternatives are filed, and that the cascade through the index gives
// exactly the full scan's winners on a generated page and sheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cascade_page.h"
#include "css/cascade_style.h"
#include "foundation/gc.h"

namespace {

using cpage::add;
using cpage::add_sheet;
using cpage::Page;

// A linear congruential generator whose 64-bit state wraps by unsigned overflow. next() drops the
// low 33 bits, which have short periods in such a generator, and reduces the remaining 31 bits
// modulo n, so n must not be 0. One seed yields one stream of draws, so a failing seed can be run
// again.
struct Rng {
    uint64_t s;
    uint32_t next(uint32_t n) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t((s >> 33) % n);
    }
};

const char* const kTags[] = {"div", "p", "span", "a", "li", "ul", "section", "em"};
const char* const kClasses[] = {"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9"};
// Sharing c1 with kClasses lets a generated element carry one atom as both id and class, the case
// in which the index finds an entry twice.
const char* const kIds[] = {"i0", "i1", "i2", "c1"};  // c1 is also a class name
// The four plain colours must stay in front: custom property values and the later many-classes
// sheet are drawn with next(4), which keeps revert and var() out of them.
const char* const kColors[] = {"red", "green", "blue", "gray", "revert", "var(--v)", "var(--w, teal)", "revert-layer"};

// Draws one compound selector from nine shapes chosen to land in different places of the index:
// type, class, id and attribute keys, :is() with two possible keys, and :not(), which names a
// class the element must lack and so offers no key. :where() adds no specificity, so its matches
// tie with weaker rules and source order has to decide.
std::string compound(Rng& r) {
    std::string s;
    switch (r.next(9)) {
        case 0: s = kTags[r.next(8)]; break;
        case 1: s = std::string(kTags[r.next(8)]) + "." + kClasses[r.next(10)]; break;
        case 2: s = std::string(".") + kClasses[r.next(10)]; break;
        case 3: s = std::string("#") + kIds[r.next(4)]; break;
        case 4: s = "[data-k]"; break;
        case 5: s = std::string("*:not(.") + kClasses[r.next(10)] + ")"; break;
        case 6: s = std::string(":is(") + kTags[r.next(8)] + ", " + kTags[r.next(8)] + ")"; break;
        case 7: s = std::string(":where(#") + kIds[r.next(4)] + ", .c2)"; break;
        default: s = r.next(2) ? ":root" : "li:nth-child(2n+1)"; break;
    }
    return s;
}

// Builds the selector from right to left: the first compound is the subject, and up to two more
// are put in front as ancestors or parents. The pseudo-element is appended last because it has to
// follow the subject. C++ leaves open which operand of + is evaluated first, so another compiler
// may get a different sheet from the same seed; both cascade paths still see the same one.
std::string selector(Rng& r) {
    std::string s = compound(r);
    uint32_t n = r.next(3);
    for (uint32_t i = 0; i < n; i++) s = compound(r) + (r.next(2) ? " > " : " ") + s;
    if (r.next(12) == 0) s += "::before";
    return s;
}

// Produces the sheet text one rule at a time. About a third of the rules get a second selector, a
// sixth an !important colour, a fifth a --v for var(--v) to find, and an eighth sit in a layer.
std::string gen_sheet(Rng& r, int rules) {
    std::string css;
    for (int i = 0; i < rules; i++) {
        std::string sel = selector(r);
        if (r.next(3) == 0) sel += ", " + selector(r);
        std::string decls = "color: " + std::string(kColors[r.next(8)]) + (r.next(6) == 0 ? " !important" : "") +
                            "; width: " + std::to_string(r.next(50)) + "px";
        if (r.next(5) == 0) decls += "; --v: " + std::string(kColors[r.next(4)]);
        if (r.next(7) == 0) decls += "; content: 'x'";
        std::string rule = sel + " { " + decls + " }\n";
        // With just three layer names, later rules reopen layers declared earlier. Layer order
        // then differs from source order, and revert-layer has lower layers to fall back to.
        if (r.next(8) == 0) rule = "@layer l" + std::to_string(r.next(3)) + " { " + rule + " }\n";
        css += rule;
    }
    return css;
}

// A random tree of n elements under <html>.
void gen_page(Page& p, Rng& r, int n, std::vector<Elem*>& out) {
    Elem* root = add(p, nullptr, "html");
    out.push_back(root);
    for (int i = 1; i < n; i++) {
        // The parent is drawn from the elements made so far, so root has to be in out before the
        // loop. The result is one connected tree of mixed depth, with each parent ahead of its
        // children in out.
        Elem* parent = out[r.next(uint32_t(out.size()))];
        std::string cls;
        // Zero to three classes, drawn with repetition, so a class attribute can name the same
        // class twice. With k at 0 the attribute is left off altogether.
        uint32_t k = r.next(4);
        for (uint32_t j = 0; j < k; j++) cls += std::string(j ? " " : "") + kClasses[r.next(10)];
        Elem* e = add(p, parent, kTags[r.next(8)]);
        if (k) (void)node::attr_set(e, cpage::atom(p, "class"), node::NS_NONE, ctest::chain(cls));
        if (r.next(6) == 0) (void)node::attr_set(e, cpage::atom(p, "id"), node::NS_NONE, ctest::chain(kIds[r.next(4)]));
        if (r.next(5) == 0) (void)node::attr_set(e, cpage::atom(p, "data-k"), node::NS_NONE, ctest::chain("1"));
        out.push_back(e);
    }
}

// Turns the winners into text so that two passes compare as strings and a mismatch prints
// readably. Rank, specificity and order are included, so the same declaration winning for a
// different reason still counts as a difference. A property that is set without a declaration
// prints as null, which keeps it apart from one that is not set and is skipped.
std::string winners_text(const Winners& w) {
    std::string s;
    for (uint32_t i = 0; i < WIN_PROPS; i++) {
        if (!w.win_set[i]) continue;
        s += std::to_string(i) + "=" + (w.win_decl[i] ? ctest::decl(w.win_decl[i]) : "null") + "@" +
             std::to_string(w.win_rank[i]) + "/" + std::to_string(w.win_spec[i]) + "/" + std::to_string(w.win_order[i]) +
             " ";
    }
    return s;
}

TEST(CascadeIndex, SameWinnersAsTheFullScan) {
    // Collecting at every allocation makes each one cost a full heap walk: a smaller page then.
    ASSERT_EQ(node::types_init(), 0u);  // sets the heap up, which reads the stress switch
    // The one size serves as both the number of generated rules and the number of elements, so the
    // matching work grows with its square.
    const int size = gc::stress() ? 40 : 300;
    const uint64_t seeds = gc::stress() ? 1 : 4;
    for (uint64_t seed = 1; seed <= seeds; seed++) {
        Page p;
        cpage::page_init(p);
        Rng r{seed};
        // The user-agent rules give an author-level revert something to land on: a p whose winning
        // colour is revert falls back to black. The li rule puts a revert in the lowest origin,
        // where nothing lies beneath it.
        add_sheet(p, "p { color: black } li { color: revert }", cascade::ORIGIN_UA);
        // Sheet and page draw from the same generator, sheet first. Swapping the two calls, or
        // adding a draw, changes everything generated after it.
        add_sheet(p, gen_sheet(r, size));
        std::vector<Elem*> elems;
        gen_page(p, r, size, elems);
        // The index is built from the rules present now, so both sheets have to be added before
        // this call.
        Result<RIndex*> ix = cascade::rindex_build(p.rules, p.ctx);
        ASSERT_EQ(ix.status, 0u);
        uint32_t nonempty = 0, befores = 0;
        Winners full, fast;
        for (Elem* e : elems) {
            VarMap* v1 = nullptr;
            VarMap* v2 = nullptr;
            ASSERT_EQ(cascade::cascade_elem_winners(p.rules, e, nullptr, p.ctx, full, nullptr, &v1), 0u);
            // pseudo_bits is shared by both passes. The full scan's value is copied here, before
            // the index pass runs, so that the two can be compared below.
            uint32_t bits = cascade::pseudo_bits;
            ASSERT_EQ(cascade::cascade_elem_index_winners(ix.value, p.rules, e, nullptr, p.ctx, fast, nullptr, &v2), 0u);
            // Taken as text now because the ::before pass further down reuses full and fast.
            std::string a = winners_text(full);
            ASSERT_EQ(a, winners_text(fast)) << "seed " << seed;
            ASSERT_EQ(bits, cascade::pseudo_bits);
            // The ::before pass of elements that have one, both ways.
            if (bits & (1u << sel::PE_BEFORE)) {
                bool walked = false;
                // Each path continues with the variable map its own element pass produced, v1 or
                // v2, so a difference in custom properties would show up here as well.
                ASSERT_EQ(cascade::pseudo_winners_voll(p.rules, e, sel::PE_BEFORE, v1, p.ctx, full, nullptr, nullptr), 0u);
                ASSERT_EQ(cascade::pseudo_winners_index(ix.value, e, sel::PE_BEFORE, v2, p.ctx, fast, &walked, nullptr),
                          0u);
                EXPECT_TRUE(walked);
                ASSERT_EQ(winners_text(full), winners_text(fast)) << "::before, seed " << seed;
                befores++;
            }
            // Entries filed twice (an atom that is both id and class, split :is()) count twice.
            ASSERT_LE(cascade::kask_treffer_voll(p.rules, e, p.ctx), cascade::kask_treffer_index(ix.value, e, p.ctx));
            nonempty += !a.empty();
        }
        // Guards against a vacuous pass, since two empty winner sets would also compare equal. At
        // size 300 more than 100 elements must have winners, at size 40 more than 13.
        EXPECT_GT(nonempty, uint32_t(size / 3)) << "the generated sheet should style most elements";
        // Only about one selector in twelve ends in ::before, so the small single-seed stress run
        // may style none and is not held to this.
        if (seeds > 1) {
            EXPECT_GT(befores, 0u);
        }
        cpage::page_free(p);
    }
}

TEST(CascadeIndex, Filing) {
    // One row gives a sheet, whether the refined filing is on, and the expected entry count of
    // each bucket in the order listed below.
    struct Case {
        const char* css;
        bool refined;
        // universal, foreign_map, type_map, class_map, id_map, attr_map, foreign_list, root_list
        uint64_t want[8];
    };
    // The first two rows file the same five rules. Without refinement the attribute rule joins *
    // in universal, which goes from 1 to 2, and the type rule's foreign entry moves from the map
    // to the list. The next row shows that a compound is filed under one key, id before class
    // before type. :is() is split for types and for ids, with h1 named twice filed once, but a
    // class among its arguments sends it to universal. :root has its own list only when refined.
    const Case cases[] = {
        {"#a{} .b{} div{} [href]{} *{}", true, {1, 1, 1, 1, 1, 1, 0, 0}},
        {"#a{} .b{} div{} [href]{} *{}", false, {2, 0, 1, 1, 1, 0, 1, 0}},
        {"div.note{} a#x.y{}", true, {0, 0, 0, 1, 1, 0, 0, 0}},
        {":is(h1, h2){}", true, {0, 0, 2, 0, 0, 0, 1, 0}},
        {":is(h1, h1){}", true, {0, 0, 1, 0, 0, 0, 1, 0}},
        {":is(.a, .b){} :is(h1, .a){}", true, {2, 0, 0, 0, 0, 0, 0, 0}},
        {":is(#a, #b){}", true, {0, 0, 0, 0, 2, 0, 0, 0}},
        {":root{} :root:hover{}", true, {0, 0, 0, 0, 0, 0, 0, 2}},
        {":root{}", false, {1, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Page p;
        cpage::page_init(p);
        add_sheet(p, c.css);
        cascade::selindex_setzen(c.refined);
        Result<RIndex*> ix = cascade::rindex_build(p.rules, p.ctx);
        // The switch is global and is read while the index is built. It goes back to true before
        // the assertion, because a failing ASSERT leaves the test at once and would carry the
        // setting into later tests.
        cascade::selindex_setzen(true);
        ASSERT_EQ(ix.status, 0u);
        for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(cascade::rindex_eimer(ix.value, i), c.want[i]) << c.css << " #" << i;
        cpage::page_free(p);
    }
    // A null index counts as empty.
    EXPECT_EQ(cascade::rindex_eimer(nullptr, 0), 0u);
}

TEST(CascadeIndex, CrossChecks) {
    Page p;
    cpage::page_init(p);
    add_sheet(p, "*{} *:hover{} :not(.q){} :is(a, .b){} a{} [href]{}");
    Elem* a = add(p, nullptr, "a", {{"href", "x"}});
    Result<RIndex*> ix = cascade::rindex_build(p.rules, p.ctx);
    ASSERT_EQ(ix.status, 0u);
    // Six is the number of alternatives in the sheet, each counted once, even though a type rule
    // has entries in two buckets.
    EXPECT_EQ(cascade::rindex_eimer(ix.value, 9), 6u);
    EXPECT_EQ(cascade::rindex_restart(ix.value, 1), 2u);  // * and *:hover
    EXPECT_EQ(cascade::rindex_restart(ix.value, 2), 1u);  // :is(a, .b) stays keyless
    // The remaining keyless alternative is :not(.q).
    EXPECT_EQ(cascade::rindex_restart(ix.value, 3), 1u);
    // Everything but *:hover matches: *, :not(.q), :is(a, .b), a and [href]. The index must count
    // the same five, as no entry is reached twice here.
    EXPECT_EQ(cascade::kask_treffer_voll(p.rules, a, p.ctx), 5u);
    EXPECT_EQ(cascade::kask_treffer_index(ix.value, a, p.ctx), 5u);
    // The attribute-keyed alternative is the one an element's own keys never reach.
    EXPECT_EQ(cascade::kask_fehlschluessel(p.rules, a, p.ctx), uint64_t(sel::KEY_ATTR) << 32 | cpage::atom(p, "href"));
    cpage::page_free(p);
}

// Past 64 classes or 64 attributes the index still answers (counter 15), never the full scan
// (counter 14), and a key beyond the 64th still finds its rules.
TEST(CascadeIndex, ManyKeysStillUseTheIndex) {
    Page p;
    cpage::page_init(p);
    add_sheet(p, ".k64 { color: green } p { color: red } [data-64] { width: 3px }");
    std::string cls;
    // The bound is inclusive, giving 65 classes k0 to k64, so k64 is the first one past the 64th.
    for (int i = 0; i <= 64; i++) cls += " k" + std::to_string(i);
    Elem* many = add(p, nullptr, "p", {{"class", cls.c_str()}});
    Elem* attrs = add(p, nullptr, "p", {{"class", "k64"}});
    // Together with class this makes 66 attributes, and data-64, the one the sheet asks for, is
    // set last.
    for (int i = 0; i < 65; i++)
        (void)node::attr_set(attrs, cpage::atom(p, ("data-" + std::to_string(i)).c_str()), node::NS_NONE,
                             ctest::chain("v"));
    Result<RIndex*> ix = cascade::rindex_build(p.rules, p.ctx);
    ASSERT_EQ(ix.status, 0u);
    Winners w;
    for (Elem* e : {many, attrs}) {
        // Reset for each element, so counter 15 must read exactly 1 after one cascade and does not
        // add up over the two.
        cascade::kask_zaehler_null();
        ASSERT_EQ(cascade::cascade_elem_index_winners(ix.value, p.rules, e, nullptr, p.ctx, w, nullptr, nullptr), 0u);
        // Both elements carry k64. The class rule beats the later p rule on specificity, so red
        // here would mean that the key was missed.
        EXPECT_EQ(cpage::win(w, cascade::prop_color), "green");
        EXPECT_EQ(cpage::win(w, cascade::prop_width), e == attrs ? "3px" : "-");
        EXPECT_EQ(cascade::kask_zaehler(14), 0u);
        EXPECT_EQ(cascade::kask_zaehler(15), 1u);
        // Equality holds, unlike in the generated test, because no atom here is both id and class
        // and no :is() is split.
        EXPECT_EQ(cascade::kask_treffer_index(ix.value, e, p.ctx), cascade::kask_treffer_voll(p.rules, e, p.ctx));
    }
    cpage::page_free(p);
}

// Elements with 70 to 100 classes and attributes, against a sheet keyed by classes and attribute
// names spread over the whole range: the index gives the full scan's winners.
TEST(CascadeIndex, ManyClassesAndAttributesMatchTheFullScan) {
    Page p;
    cpage::page_init(p);
    Rng r{7};
    std::string css;
    for (int i = 0; i < 200; i++) {
        std::string sel;
        switch (r.next(5)) {
            case 0: sel = ".m" + std::to_string(r.next(110)); break;
            case 1: sel = "[a" + std::to_string(r.next(110)) + "]"; break;
            case 2: sel = "p.m" + std::to_string(r.next(110)) + ".m" + std::to_string(r.next(110)); break;
            case 3: sel = "div > .m" + std::to_string(r.next(110)); break;
            default: sel = ".m" + std::to_string(r.next(110)) + "[a" + std::to_string(r.next(110)) + "]"; break;
        }
        // The width is the rule's own number, so the winners' text shows which of the 200 rules
        // won, even where two rules share a colour.
        css += sel + " { color: " + kColors[r.next(4)] + "; width: " + std::to_string(i) + "px }\n";
    }
    add_sheet(p, css);
    std::vector<Elem*> elems;
    Elem* root = add(p, nullptr, "div");
    elems.push_back(root);
    for (int i = 0; i < 40; i++) {
        Elem* e = add(p, elems[r.next(uint32_t(elems.size()))], r.next(2) ? "p" : "div");
        std::string cls;
        uint32_t n = 70 + r.next(31);
        // Names are drawn from 110 with repetition, so n is the number of names in the attribute
        // and the number of distinct classes is usually lower. The attribute loop below repeats
        // names in the same way.
        for (uint32_t j = 0; j < n; j++) cls += " m" + std::to_string(r.next(110));
        (void)node::attr_set(e, cpage::atom(p, "class"), node::NS_NONE, ctest::chain(cls));
        uint32_t na = 70 + r.next(31);
        for (uint32_t j = 0; j < na; j++)
            (void)node::attr_set(e, cpage::atom(p, ("a" + std::to_string(r.next(110))).c_str()), node::NS_NONE,
                                 ctest::chain("v"));
        elems.push_back(e);
    }
    Result<RIndex*> ix = cascade::rindex_build(p.rules, p.ctx);
    ASSERT_EQ(ix.status, 0u);
    Winners full, fast;
    uint32_t styled = 0;
    // Cleared once before the loop, so the check after it covers every element: a single fallback
    // to the full scan would leave counter 14 above 0.
    cascade::kask_zaehler_null();
    for (Elem* e : elems) {
        ASSERT_EQ(cascade::cascade_elem_winners(p.rules, e, nullptr, p.ctx, full, nullptr, nullptr), 0u);
        ASSERT_EQ(cascade::cascade_elem_index_winners(ix.value, p.rules, e, nullptr, p.ctx, fast, nullptr, nullptr), 0u);
        std::string a = winners_text(full);
        ASSERT_EQ(a, winners_text(fast));
        ASSERT_LE(cascade::kask_treffer_voll(p.rules, e, p.ctx), cascade::kask_treffer_index(ix.value, e, p.ctx));
        styled += !a.empty();
    }
    EXPECT_EQ(cascade::kask_zaehler(14), 0u);
    // Of the 41 elements the root has neither class nor attribute and matches no rule, so at most
    // 40 can be styled.
    EXPECT_GT(styled, 30u);
    cpage::page_free(p);
}

TEST(CascadeIndex, SameAtomAsIdAndClassAppliesTwiceWithoutHarm) {
    Page p;
    cpage::page_init(p);
    add_sheet(p, "#z, .z { color: green } p { color: red }");
    Elem* e = add(p, nullptr, "p", {{"id", "z"}, {"class", "z"}});
    Result<RIndex*> ix = cascade::rindex_build(p.rules, p.ctx);
    Winners w;
    cascade::kask_zaehler_null();
    ASSERT_EQ(cascade::cascade_elem_index_winners(ix.value, p.rules, e, nullptr, p.ctx, w, nullptr, nullptr), 0u);
    EXPECT_EQ(cpage::win(w, cascade::prop_color), "green");
    // The id selector's specificity must win over the class selector's in the same rule, whichever
    // of the repeated matches is applied last.
    EXPECT_EQ(w.win_spec[cascade::prop_color], sel::spec_pack(1, 0, 0));
    // The atom z is the id key and a class key; each key probes the id and the class map, so
    // #z and .z match twice each.
    EXPECT_EQ(cascade::kask_zaehler(2), 5u);
    // Zero means that no matching alternative lies outside the reach of the element's keys, in
    // contrast to the attribute case in CrossChecks.
    EXPECT_EQ(cascade::kask_fehlschluessel(p.rules, e, p.ctx), 0u);
    cpage::page_free(p);
}

// An input whose ::placeholder no rule styles gets no placeholder style on either path, so it
// shows the default grey; one a rule styles gets that colour.
TEST(CascadeIndex, PlaceholderStyleOnlyWhenARuleMatches) {
    Page p;
    cpage::page_init(p);
    add_sheet(p, "input { color: black } input.r::placeholder { color: red }");
    Elem* plain = add(p, nullptr, "input", {{"placeholder", "x"}});
    Elem* red = add(p, nullptr, "input", {{"placeholder", "x"}, {"class", "r"}});
    Result<RIndex*> ix = cascade::rindex_build(p.rules, p.ctx);
    ASSERT_EQ(ix.status, 0u);
    Winners w;
    for (bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "index" : "full scan");
        // Runs the same element through the path under test and returns just the Style, so a
        // failure has to show as a null pointer in the assertions below.
        auto style = [&](Elem* e) {
            return indexed ? cascade::cascade_elem_index(ix.value, p.rules, e, nullptr, p.ctx, w, nullptr).value
                           : cascade::cascade_elem(p.rules, e, nullptr, p.ctx, w).value;
        };
        Style* a = style(plain);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->placeholder, nullptr);
        Style* b = style(red);
        ASSERT_NE(b, nullptr);
        ASSERT_NE(b->placeholder, nullptr);
        // The colour is packed with alpha in the top byte, then red, green and blue, so this is
        // opaque red.
        EXPECT_EQ(b->placeholder->colors[cascade::COLOR_TEXT], 0xFFFF0000u);
    }
    cpage::page_free(p);
}

// A collection may free an element and hand its address to a new one: nothing the cascade or
// the selectors cached for the old element may answer for the new.
TEST(CascadeIndex, ReusedAddressGetsItsOwnStyle) {
    Page p;
    cpage::page_init(p);
    add_sheet(p, ".a { color: red } .b { color: green }");
    Result<RIndex*> ix = cascade::rindex_build(p.rules, p.ctx);
    // A context outside the scanned stack, as a page's is: its element cache keeps nothing alive.
    static SelCtx ctx;
    sel::ctx_new(ctx, p.names);
    sel::ctx_init(ctx);
    Winners w;
    std::vector<uintptr_t> old;  // addresses only, hidden from the collector
    for (int i = 0; i < 64; i++) {
        Elem* a = node::elem_new(cpage::atom(p, "p"), node::NS_HTML).value;
        (void)node::attr_set(a, cpage::atom(p, "class"), node::NS_NONE, ctest::chain("a"));
        ASSERT_EQ(cascade::cascade_elem_index_winners(ix.value, p.rules, a, nullptr, ctx, w, nullptr, nullptr), 0u);
        EXPECT_EQ(cpage::win(w, cascade::prop_color), "red");
        // The complement is stored because a collector that scans memory for anything resembling a
        // pointer would otherwise keep the element alive, and its address could not be reused.
        old.push_back(~reinterpret_cast<uintptr_t>(a));
    }
    // The winners are emptied before the collection so that nothing they still hold counts as a
    // live reference.
    cascade::winner_clear(w);
    gc::collect();
    int reused = 0;
    for (int i = 0; i < 4096; i++) {
        Elem* b = node::elem_new(cpage::atom(p, "p"), node::NS_HTML).value;
        bool hit = false;
        // Undoes the complement to compare addresses. An element at a fresh address proves nothing
        // about stale caches and is skipped.
        for (uintptr_t o : old) hit = hit || ~o == reinterpret_cast<uintptr_t>(b);
        if (!hit) continue;
        reused++;
        (void)node::attr_set(b, cpage::atom(p, "class"), node::NS_NONE, ctest::chain("b"));
        // Both paths use the ctx that matched the old .a elements. A cached answer for this
        // address would give red, or no colour at all.
        ASSERT_EQ(cascade::cascade_elem_winners(p.rules, b, nullptr, ctx, w, nullptr, nullptr), 0u);
        EXPECT_EQ(cpage::win(w, cascade::prop_color), "green");
        ASSERT_EQ(cascade::cascade_elem_index_winners(ix.value, p.rules, b, nullptr, ctx, w, nullptr, nullptr), 0u);
        EXPECT_EQ(cpage::win(w, cascade::prop_color), "green");
    }
    sel::ctx_free(ctx);
    cpage::page_free(p);
    // Comes after the cleanup because GTEST_SKIP returns from the test. Without a reused address
    // no check in the loop ran, so the test reports a skip rather than a pass.
    if (!reused) GTEST_SKIP() << "the heap did not reuse an address";
}

// Hostile shapes finish in bounded time through both paths.
TEST(CascadeIndex, AdversarialInputs) {
    Page p;
    cpage::page_init(p);
    std::string css = ".x .x .x .x .x .x .x .x .x .x .y { color: green } div div div div div div div div p { color: blue }";
    add_sheet(p, css);
    Node* parent = nullptr;
    // Each div becomes the parent of the next, giving a chain 3000 deep. Ten .x steps can be
    // spread over it in a vast number of ways, which is what a matcher that tries every
    // combination would suffer from.
    for (int i = 0; i < 3000; i++) parent = add(p, parent, "div", {{"class", "x"}});
    std::string cls;
    // Repeats x and y sixty times next to sixty distinct names, so duplicates in the class list
    // are exercised too. The leaf needs y to match the first rule.
    for (int i = 0; i < 60; i++) cls += " x y z" + std::to_string(i);
    Elem* leaf = add(p, parent, "p", {{"class", cls.c_str()}});
    Result<RIndex*> ix = cascade::rindex_build(p.rules, p.ctx);
    Winners w;
    ASSERT_EQ(cascade::cascade_elem_winners(p.rules, leaf, nullptr, p.ctx, w, nullptr, nullptr), 0u);
    // Both rules match the leaf. Eleven classes outweigh nine type selectors, so green wins
    // although blue comes later.
    EXPECT_EQ(cpage::win(w, cascade::prop_color), "green");
    ASSERT_EQ(cascade::cascade_elem_index_winners(ix.value, p.rules, leaf, nullptr, p.ctx, w, nullptr, nullptr), 0u);
    EXPECT_EQ(cpage::win(w, cascade::prop_color), "green");
    cpage::page_free(p);
}

}  // namespace

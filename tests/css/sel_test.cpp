/*
 * Checks selector parsing, specificity, matching against documents, the caches behind class and id
 * tests, and the keys used to index rules. Selector text goes through tokens and component values
 * to a Sel list, and html() builds the document whose elements it is tried on. Both sides intern
 * names in the one Names table held by env(), which is what lets them compare names as numbers.
 * The context, its current-element cache, the class cache and the compare mode are shared by the
 * tests, so a test that sets one of them clears or resets it where that matters. Counters read
 * before and after a match show which path gave the answer.
 */
#include "css/sel.h"
#include "html/api.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "css/cv.h"
#include "css/tok.h"
#include "foundation/tag.h"
#include "html/driver.h"
#include "html/node.h"
#include "foundation/gc.h"
#include "platform/sys.h"

namespace {

// Page memory only (never scanned by the collector): heap records are kept in locals.
struct Env {
    // The parser, the context and the documents all use this table; with separate tables the same
    // name could have different numbers and no class, id or type test would agree.
    Names names;
    CpBuf scratch;
    SelCtx ctx;
    ParseRun* run;
};

// Built on first use and kept until the process ends. The order matters: the heap comes before
// anything that needs it, and the names table is ready before the context and the parse run are
// tied to it.
Env& env() {
    static Env* e = nullptr;
    if (!e) {
        EXPECT_EQ(gc::heap_init(nullptr), STATUS_OK);
        e = new Env{};
        names::names_new(e->names);
        EXPECT_TRUE(names::names_init(e->names));
        mem::cp_init(e->scratch);
        sel::ctx_new(e->ctx, e->names);
        sel::ctx_init(e->ctx);
        e->run = new ParseRun;
        driver::run_new(*e->run);
        EXPECT_TRUE(driver::run_init(*e->run));
        driver::run_set_names(*e->run, &e->names);
    }
    return *e;
}

uint32_t atom(const char* s) {
    return names::names_of_bytes(env().names, reinterpret_cast<const uint8_t*>(s), std::strlen(s));
}

// Parses a selector text the way the DOM queries do: tokens, a list of component values, then
// the selector list. Null for an invalid list.
Sel* parse(const std::string& text) {
    Env& e = env();
    CpBuf b;
    mem::cp_init(b);
    // Bytes are pushed as code points without decoding, so the tests write names beyond ASCII as
    // CSS escapes.
    for (unsigned char ch : text) mem::cp_push(b, ch);
    CssTokens t = tok::tokens_new();
    tok::tokens_init(t);
    tok::tokenize(t, b);
    CvParser p;
    cv::parser_new(p, t);
    Result<Cv*> list = cv::parse_component_value_list(p);
    EXPECT_EQ(list.status, STATUS_OK);
    Result<Sel*> r = sel::sel_parse(list.value, e.names, e.scratch);
    EXPECT_EQ(r.status, STATUS_OK);
    // Tokens and text are freed before the result is used, so a Sel must hold atoms and records of
    // its own and no pointer into either.
    tok::tokens_free(t);
    mem::cp_free(b);
    return r.value;
}

Document* html(const std::string& text) {
    Env& e = env();
    driver::run_text_out_bytes(*e.run, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    EXPECT_EQ(driver::run_document_build(*e.run), driver::BUILD_OK);
    // Fetched before the run releases its tree. The run is shared, so the next call to html() uses
    // it again while the caller keeps this document.
    Document* d = driver::run_document(*e.run);
    driver::run_tree_release(*e.run);
    return d;
}

// The element whose id attribute is `id`, in tree order.
Node* by_id(Node* root, const char* id) {
    // Walks in tree order without recursion: down to the first child, otherwise on to the next
    // sibling, otherwise up until an ancestor has one. The root is only the starting point and the
    // climb does not stop there; callers pass the Document, above which there is nothing.
    uint64_t n = std::strlen(id);
    Node* k = root;
    while (k) {
        if (Elem* el = node::node_as_elem(k)) {
            Chain* v = node::attr_value(el, tag::ID, node::NS_NONE);
            if (v && node::chain_equal_ascii(v, reinterpret_cast<const uint8_t*>(id), n)) return k;
        }
        if (k->first_child) {
            k = k->first_child;
            continue;
        }
        while (k && !k->next_sibling) k = k->parent;
        // k is null here once the climb has left the top of the tree, and that ends the search
        // without a hit.
        if (k) k = k->next_sibling;
    }
    return nullptr;
}

uint64_t count(const Sel* s) {
    uint64_t n = 0;
    // Selectors of a comma list are linked through next, so "a, b" counts as 2 and a null list as
    // 0.
    for (; s; s = s->next) n++;
    return n;
}

// ---- Specificity packing ----

TEST(SelSpec, PackClampsEachPart) {
    // The three parts sit in ten bits each, a highest, so comparing packed numbers compares
    // specificities.
    EXPECT_EQ(sel::spec_pack(1, 3, 1), (1u << 20) | (3u << 10) | 1u);
    // Parts above 1023 are held at 1023. Without that, 1024 in the middle part would carry into
    // the first, and a thousand classes would outrank an id.
    uint32_t s = sel::spec_pack(5000, 1024, 1023);
    EXPECT_EQ(sel::spec_a(s), 1023u);
    EXPECT_EQ(sel::spec_b(s), 1023u);
    EXPECT_EQ(sel::spec_c(s), 1023u);
    EXPECT_EQ(sel::sel_pe(nullptr), 0u);
}

// ---- Parsing ----

struct ParseCase {
    const char* text;
    bool valid;
    // For an invalid text the remaining columns are not looked at, since the parser returns no
    // record to read them from.
    uint32_t a, b, c;  // specificity of the first complex selector
    uint32_t pseudo;
    uint64_t count;
};

TEST(SelParse, ValidityAndSpecificity) {
    // :is() and :not() take the specificity of their strongest argument, so ":is(.a, #b)" is
    // 1,0,0, while :where() adds nothing. One bad entry makes the whole list invalid, as in "a,
    // a:hovering". The pseudo column is 1 for placeholder, 2 for before, 3 for after and 4 for
    // other accepted pseudo-elements. ":is(::before)" counts 1 in the last part yet has pseudo 0,
    // because the pseudo-element belongs to the argument.
    const ParseCase cases[] = {
        {"a", true, 0, 0, 1, 0, 1},
        {"a, b", true, 0, 0, 1, 0, 2},
        {"a,", false, 0, 0, 0, 0, 0},
        {",a", false, 0, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0, 0},
        {"   ", false, 0, 0, 0, 0, 0},
        {"a,,b", false, 0, 0, 0, 0, 0},
        {"a > b", true, 0, 0, 2, 0, 1},
        {"a   b", true, 0, 0, 2, 0, 1},
        {"a>b+c~d", true, 0, 0, 4, 0, 1},
        {"a > > b", false, 0, 0, 0, 0, 0},
        {"a >", false, 0, 0, 0, 0, 0},
        {"> a", false, 0, 0, 0, 0, 0},
        {"div.x#y[title]:hover", true, 1, 3, 1, 0, 1},
        {"*", true, 0, 0, 0, 0, 1},
        {"[x]div", true, 0, 1, 1, 0, 1},
        {".a*", true, 0, 1, 0, 0, 1},
        {"*|a", false, 0, 0, 0, 0, 0},
        {"ns|a", false, 0, 0, 0, 0, 0},
        {".", false, 0, 0, 0, 0, 0},
        {".1", false, 0, 0, 0, 0, 0},
        {"#1a", false, 0, 0, 0, 0, 0},
        {"[lang|=en i]", true, 0, 1, 0, 0, 1},
        {"[lang=en s]", false, 0, 0, 0, 0, 0},
        {"[*|lang]", false, 0, 0, 0, 0, 0},
        {"[ x ]", true, 0, 1, 0, 0, 1},
        {"[]", false, 0, 0, 0, 0, 0},
        {"[x=]", false, 0, 0, 0, 0, 0},
        {"[x=1]", false, 0, 0, 0, 0, 0},
        {"[x='1' i j]", false, 0, 0, 0, 0, 0},
        {"[x~='a']", true, 0, 1, 0, 0, 1},
        {"[x^=a][x$=b][x*=c]", true, 0, 3, 0, 0, 1},
        {"::before", true, 0, 0, 1, 2, 1},
        {":before", true, 0, 0, 1, 2, 1},
        {"p::after", true, 0, 0, 2, 3, 1},
        {":marker", false, 0, 0, 0, 0, 0},
        {"::marker", true, 0, 0, 1, 4, 1},
        {"::-webkit-scrollbar", true, 0, 0, 1, 4, 1},
        {":-moz-placeholder", true, 0, 0, 1, 1, 1},
        {"::placeholder", true, 0, 0, 1, 1, 1},
        {"::PLACEHOLDER", true, 0, 0, 1, 1, 1},
        {"::before:hover", true, 0, 1, 1, 2, 1},
        {"::unknown", false, 0, 0, 0, 0, 0},
        {"::before()", false, 0, 0, 0, 0, 0},
        {"::", false, 0, 0, 0, 0, 0},
        {":", false, 0, 0, 0, 0, 0},
        {":is(.a, #b)", true, 1, 0, 0, 0, 1},
        {":where(#b)", true, 0, 0, 0, 0, 1},
        {":not(.a .b)", true, 0, 2, 0, 0, 1},
        {":not(.a, #b)", true, 1, 0, 0, 0, 1},
        {":is(.a, !)", false, 0, 0, 0, 0, 0},
        {":is()", false, 0, 0, 0, 0, 0},
        {":has(:has(a))", false, 0, 0, 0, 0, 0},
        {":has(:is(:has(a)))", false, 0, 0, 0, 0, 0},
        {":has(> img, + p)", true, 0, 0, 1, 0, 1},
        {":has(.a)", true, 0, 1, 0, 0, 1},
        {":has(>)", false, 0, 0, 0, 0, 0},
        {":nth-child(2n+1)", true, 0, 1, 0, 0, 1},
        {":nth-child(odd)", true, 0, 1, 0, 0, 1},
        {":nth-last-child(-n + 3)", true, 0, 1, 0, 0, 1},
        {":nth-child(2n+1 of .x)", false, 0, 0, 0, 0, 0},
        {":nth-child()", false, 0, 0, 0, 0, 0},
        {":nth-child(\"1\")", false, 0, 0, 0, 0, 0},
        {":HOVER", true, 0, 1, 0, 0, 1},
        {":unknown", false, 0, 0, 0, 0, 0},
        {":host()", false, 0, 0, 0, 0, 0},
        {":root:focus:checked:link:visited:enabled:disabled:placeholder-shown", true, 0, 8, 0, 0, 1},
        {":first-child:last-child:only-child", true, 0, 3, 0, 0, 1},
        // Standard pseudo-classes that are not evaluated still parse: the list around them stays.
        {":active:focus-within:target:empty:first-of-type", true, 0, 5, 0, 0, 1},
        {"a, a:link, a:visited, a:active", true, 0, 0, 1, 0, 4},
        {":focus-visible, .x", true, 0, 1, 0, 0, 2},
        {":lang(en):nth-of-type(2n+1):dir(ltr)", true, 0, 3, 0, 0, 1},
        {":host(.a)", true, 0, 1, 0, 0, 1},
        {":lang()", false, 0, 0, 0, 0, 0},
        {":nth-of-type( )", false, 0, 0, 0, 0, 0},
        {":activ", false, 0, 0, 0, 0, 0},
        {"a, a:hovering", false, 0, 0, 0, 0, 0},
        {"a::before, b", true, 0, 0, 2, 2, 2},
        {":is(::before)", true, 0, 0, 1, 0, 1},
        {"a{", false, 0, 0, 0, 0, 0},
        {"#a#b#c", true, 3, 0, 0, 0, 1},
    };
    for (const ParseCase& k : cases) {
        SCOPED_TRACE(k.text);
        Sel* s = parse(k.text);
        // An invalid selector comes back as null with status OK; parse() has already checked that
        // status, so null here does not mean a failed allocation.
        if (!k.valid) {
            EXPECT_EQ(s, nullptr);
            continue;
        }
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(sel::spec_a(s->specificity), k.a);
        EXPECT_EQ(sel::spec_b(s->specificity), k.b);
        EXPECT_EQ(sel::spec_c(s->specificity), k.c);
        EXPECT_EQ(s->pseudo, k.pseudo);
        EXPECT_EQ(count(s), k.count);
    }
}

TEST(SelParse, RecordShapes) {
    // A selector record points at its rightmost compound, and left leads towards the start of the
    // text. The combinator is stored on the compound to its right: for "a > b" it is b that holds
    // COMB_CHILD, and a, with nothing to its left, holds COMB_NONE.
    Sel* s = parse("a > b");
    ASSERT_NE(s, nullptr);
    Cpd* b = s->compound;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->combinator, sel::COMB_CHILD);
    ASSERT_NE(b->left, nullptr);
    EXPECT_EQ(b->left->combinator, sel::COMB_NONE);
    EXPECT_EQ(b->left->left, nullptr);
    EXPECT_EQ(b->first->atom_lower, tag::B);
    EXPECT_EQ(b->left->first->atom, tag::A);

    s = parse("a   b");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->compound->combinator, sel::COMB_DESCENDANT);

    s = parse("DIV");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->compound->first->kind, sel::SIM_TYPE);
    // A type name is kept twice, as written and in lower case, so that matching can choose the
    // spelling an element calls for: "DIV" has to match an HTML div, but "foreignobject" must not
    // match foreignObject.
    EXPECT_EQ(s->compound->first->atom_lower, tag::DIV);
    EXPECT_EQ(s->compound->first->atom, atom("DIV"));

    s = parse("[LANG|=en i]");
    ASSERT_NE(s, nullptr);
    Sim* m = s->compound->first;
    EXPECT_EQ(m->kind, sel::SIM_ATTR);
    EXPECT_EQ(m->op, sel::OP_DASH);
    // The trailing "i" asks for a comparison without regard to case, and the parser passes it on
    // as a flag on the attribute test.
    EXPECT_EQ(m->flags, sel::FLAG_FOLD);
    EXPECT_EQ(m->atom_lower, atom("lang"));

    s = parse("::before");
    ASSERT_NE(s, nullptr);
    // A pseudo-element written alone still needs a compound to match against, so a universal test
    // is put in. That test adds nothing to the specificity, and the 1 comes from the
    // pseudo-element.
    EXPECT_EQ(s->compound->first->kind, sel::SIM_UNIVERSAL);
    EXPECT_EQ(s->compound->first->next, nullptr);
    EXPECT_EQ(s->specificity, 1u);

    s = parse(":nth-child(2n+1)");
    ASSERT_NE(s, nullptr);
    // The formula is kept as its step a and offset b: "odd" is stored exactly like 2n+1, and "-n+
    // 3" as -1 and 3, whatever the whitespace inside.
    EXPECT_EQ(s->compound->first->a, 2);
    EXPECT_EQ(s->compound->first->b, 1);
    s = parse(":nth-child(odd)");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->compound->first->a, 2);
    EXPECT_EQ(s->compound->first->b, 1);
    s = parse(":nth-last-child( -n+ 3 )");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->compound->first->a, -1);
    EXPECT_EQ(s->compound->first->b, 3);

    s = parse(":has(> img, + p, ~ a, b c)");
    ASSERT_NE(s, nullptr);
    // The arguments of :has() are relative selectors. Their leading combinator has no compound to
    // its left, so it is stored on the leftmost one; "b c" starts without a combinator and gets
    // the descendant one. Hence the loop goes to the far left of each argument before it looks.
    Sel* rel = s->compound->first->list;
    const uint32_t lead[] = {sel::COMB_CHILD, sel::COMB_NEXT, sel::COMB_SUBSEQUENT, sel::COMB_DESCENDANT};
    for (uint32_t want : lead) {
        ASSERT_NE(rel, nullptr);
        Cpd* c = rel->compound;
        while (c->left) c = c->left;
        EXPECT_EQ(c->combinator, want);
        EXPECT_EQ(rel->pseudo, 0u);
        rel = rel->next;
    }
    EXPECT_EQ(rel, nullptr);

    // A pseudo-element inside an argument stays there.
    s = parse(":is(p::after)");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pseudo, 0u);
    EXPECT_EQ(s->compound->first->list->pseudo, sel::PE_AFTER);
}

TEST(SelParse, DeepNestingAndLongSelectors) {
    // Nesting is bounded by the component-value parser; nothing here may overflow the stack.
    std::string deep;
    for (int i = 0; i < 600; i++) deep += ":is(";
    deep += "a";
    for (int i = 0; i < 600; i++) deep += ")";
    (void)parse(deep);
    std::string nested;
    for (int i = 0; i < 300; i++) nested += ":not(";
    nested += "a";
    // 300 levels stay within the nesting the value parser allows, so this selector has to parse
    // and match; for the 600 levels above, only a normal return counts.
    for (int i = 0; i < 300; i++) nested += ")";
    Sel* s = parse(nested);
    ASSERT_NE(s, nullptr);
    Document* d = html("<p id=x>");
    // An even number of :not() around "a": a p is not matched.
    EXPECT_FALSE(sel::sel_matches(s, by_id(d, "x"), env().ctx));
}

// ---- Matching ----

const char* const DOC =
    "<!DOCTYPE html><html><body id=body>"
    "<div id=d1 class='a  b' title=Hi lang=en-GB>"
    "  <p id=p1 class=A>one</p><span id=s1></span><p id=p2 x=''>two</p><p id=p3 x=abc>three</p>"
    "</div>"
    "<div id=d2><div id=d3><a id=a1 href=x><b id=b1></b></a><img id=i1></div></div>"
    "<select id=sel1><option id=o1>1<option id=o2>2</select>"
    "<select id=sel2><option id=o3 selected>1<optgroup><option id=o4 selected>2</optgroup></select>"
    "<fieldset id=fs disabled><legend id=lg1><input id=in1></legend><legend><input id=in2></legend>"
    "<input id=in3></fieldset>"
    "<input id=in4 placeholder=type><input id=in5 placeholder=type value=v><textarea id=ta placeholder=''></textarea>"
    "<input id=in6 checked><button id=bt1></button><optgroup id=og disabled><option id=o5></optgroup>"
    "<svg id=svg1><foreignObject id=fo1 viewBox='0 0 1 1'></foreignObject></svg>"
    "<a id=a2>no link</a><link id=l1 href=s>"
    "<ul id=ul><li id=li1><li id=li2><li id=li3><li id=li4></ul>"
    "</body></html>";

struct MatchCase {
    const char* selector;
    const char* id;
    bool expect;
};

// Runs every selector against one element of DOC, looked up by its id. The document covers the
// forms that :checked, :disabled, :link and :placeholder-shown have to tell apart.
TEST(SelMatch, Table) {
    Document* d = html(DOC);
    SelCtx& c = env().ctx;
    // Without a selected option the first one counts as checked (o1); with two selected the last
    // wins, here o4 inside an optgroup. The disabled fieldset spares in1, which is in its first
    // legend, but not in2 in the second. A legend is neither enabled nor disabled. Among the
    // siblings p1, s1, p2, p3, "p + p" holds for p3 alone, because a span stands before p2. An
    // empty value given to ^=, $= or *= matches nothing. "::before" matches d1 because the test is
    // about the element that carries the pseudo-element.
    const MatchCase cases[] = {
        {"div", "d1", true},
        {"DIV", "d1", true},
        {"p", "d1", false},
        {"foreignObject", "fo1", true},
        {"foreignobject", "fo1", false},
        {"svg foreignObject", "fo1", true},
        {".a", "d1", true},
        {".b.a", "d1", true},
        {".c", "d1", false},
        {".a", "p1", false},
        {".A", "p1", true},
        {"#d1", "d1", true},
        {"#D1", "d1", false},
        {"[title=Hi]", "d1", true},
        {"[title=hi]", "d1", false},
        {"[title=hi i]", "d1", true},
        {"[TITLE]", "d1", true},
        {"[viewbox]", "fo1", false},
        {"[viewBox]", "fo1", false},
        {"[class~='']", "d1", false},
        {"[class~='a b']", "d1", false},
        {"[class~=b]", "d1", true},
        {"[lang|=en]", "d1", true},
        {"[lang|=EN i]", "d1", true},
        {"[lang|=e]", "d1", false},
        {"[x^='']", "p3", false},
        {"[x$='']", "p3", false},
        {"[x*='']", "p3", false},
        {"[x='']", "p2", true},
        {"[x='']", "p3", false},
        {"[x^=ab]", "p3", true},
        {"[x$=bc]", "p3", true},
        {"[x*=b]", "p3", true},
        {"[x*=B i]", "p3", true},
        {"[x*=abcd]", "p3", false},
        {"div > p", "p1", true},
        {"body > p", "p1", false},
        {"body p", "p1", true},
        {"p + span", "s1", true},
        {"p + p", "p2", false},
        {"p + p", "p3", true},
        {"p ~ p", "p3", true},
        {"span ~ p", "p1", false},
        {"div div a b", "b1", true},
        {"div > div > a > b", "b1", true},
        {"#d2 > a", "a1", false},
        {"#d2 a", "a1", true},
        {"div > a + img", "i1", true},
        {"a ~ img", "i1", true},
        {":first-child", "p1", true},
        {":first-child", "s1", false},
        {":last-child", "p3", true},
        {":only-child", "b1", true},
        {":nth-child(2)", "s1", true},
        {":nth-child(2n+1)", "p2", true},
        {":nth-child(even)", "li2", true},
        {":nth-child(even)", "li3", false},
        {":nth-last-child(1)", "li4", true},
        {":nth-last-child(-n+2)", "li3", true},
        {":nth-last-child(-n+2)", "li2", false},
        {":root", "body", false},
        {"html:root", "body", false},
        {":not(p)", "s1", true},
        {":not(p, span)", "s1", false},
        {":is(p, span)", "s1", true},
        {":where(#nope, .b)", "d1", true},
        {":has(> img)", "d3", true},
        {":has(> img)", "d2", false},
        {":has(img)", "d2", true},
        {":has(+ span)", "p1", true},
        {":has(+ p)", "p1", false},
        {":has(~ p)", "p1", true},
        {":has(> a b)", "d3", false},
        {":has(> body div)", "d2", true},
        {":has(.nope)", "d1", false},
        {":link", "a1", true},
        {":link", "a2", false},
        {":link", "l1", true},
        {":visited", "a1", false},
        {":active", "a1", false},
        {":empty", "d1", false},
        {":not(:target)", "d1", true},
        {":first-of-type, #d1", "d1", true},
        {":checked", "o1", true},
        {":checked", "o2", false},
        {":checked", "o3", false},
        {":checked", "o4", true},
        {":checked", "in6", true},
        {":checked", "in1", false},
        {":disabled", "in1", false},
        {":enabled", "in1", true},
        {":disabled", "in2", true},
        {":disabled", "in3", true},
        {":disabled", "fs", true},
        {":disabled", "lg1", false},
        {":enabled", "lg1", false},
        {":disabled", "o5", true},
        {":disabled", "og", true},
        {":enabled", "bt1", true},
        {":placeholder-shown", "in4", true},
        {":placeholder-shown", "in5", false},
        {":placeholder-shown", "ta", false},
        {"*", "d1", true},
        {"::before", "d1", true},
        {"p::after", "p1", true},
    };
    // Both code-point compare modes give the same answers.
    for (uint32_t mode = 0; mode < 2; mode++) {
        // The mode is a global switch, so it is set back after the loop; otherwise the later tests
        // would run in the slow mode.
        sel::sel_slow(mode == 1);
        for (const MatchCase& k : cases) {
            SCOPED_TRACE(std::string(k.selector) + " @" + k.id + " mode " + std::to_string(mode));
            Sel* s = parse(k.selector);
            ASSERT_NE(s, nullptr);
            Node* n = by_id(d, k.id);
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(sel::sel_matches(s, n, c), k.expect);
        }
    }
    sel::sel_slow(false);
    // :root is the element whose parent is the Document.
    Node* root = d->first_child;
    while (root && root->kind != node::KIND_ELEM) root = root->next_sibling;
    // The doctype is a child of the Document too, so the loop above goes past it to the html
    // element. The body, whose parent is an element, was refused in the table.
    EXPECT_TRUE(sel::sel_matches(parse(":root"), root, c));
}

TEST(SelMatch, NonElementsAndDetached) {
    Document* d = html("<p id=x>text</p>");
    SelCtx& c = env().ctx;
    Node* text = by_id(d, "x")->first_child;
    ASSERT_EQ(text->kind, node::KIND_TEXT);
    // "*" accepts text nodes and even the Document, so code that wants elements only has to check
    // the node kind itself. A null node matches nothing.
    EXPECT_TRUE(sel::sel_matches(parse("*"), text, c));
    EXPECT_TRUE(sel::sel_matches(parse("*"), d, c));
    EXPECT_FALSE(sel::sel_matches(parse(":not(p)"), text, c));
    EXPECT_FALSE(sel::sel_matches(parse("p *"), nullptr, c));
    EXPECT_FALSE(sel::sel_matches(parse("*"), nullptr, c));

    // An element without a parent has no siblings either, so it counts as first, last and only
    // child. It is not :root, which needs a Document as parent, and a descendant combinator finds
    // no ancestor to try.
    Result<Elem*> e = node::elem_new(tag::P, node::NS_HTML);
    ASSERT_EQ(e.status, STATUS_OK);
    for (const char* s : {":first-child", ":last-child", ":only-child", ":nth-child(1)"})
        EXPECT_TRUE(sel::sel_matches(parse(s), e.value, c)) << s;
    EXPECT_FALSE(sel::sel_matches(parse(":root"), e.value, c));
    EXPECT_FALSE(sel::sel_matches(parse("div p"), e.value, c));
}

TEST(SelMatch, HoverAndFocus) {
    Document* d = html("<div id=o><p id=h><b id=in></b></p></div><p id=other>");
    SelCtx& c = env().ctx;
    Sel* hover = parse(":hover");
    Sel* focus = parse(":focus");
    EXPECT_FALSE(sel::sel_matches(hover, by_id(d, "h"), c));
    sel::ctx_set_hover(c, by_id(d, "h"));
    sel::ctx_set_focus(c, by_id(d, "h"));
    EXPECT_TRUE(sel::sel_matches(hover, by_id(d, "h"), c));
    // Hover covers the ancestors of the hovered element but not its children or unrelated
    // elements. Focus covers the focused element alone.
    EXPECT_TRUE(sel::sel_matches(hover, by_id(d, "o"), c));
    EXPECT_FALSE(sel::sel_matches(hover, by_id(d, "in"), c));
    EXPECT_FALSE(sel::sel_matches(hover, by_id(d, "other"), c));
    EXPECT_TRUE(sel::sel_matches(focus, by_id(d, "h"), c));
    EXPECT_FALSE(sel::sel_matches(focus, by_id(d, "o"), c));
    // The context is shared, so both are cleared; left set, they would affect later tests and keep
    // pointing at elements of this document.
    sel::ctx_set_hover(c, nullptr);
    sel::ctx_set_focus(c, nullptr);
}

// Backtracking: every candidate is tried, and the answers stay those of exhaustive search.
TEST(SelMatch, Backtracking) {
    Document* d = html(
        "<span id=a0><span id=a1><b id=b1></b><i id=c1></i><b id=b2></b><i id=c2></i></span></span>"
        "<div class=x><div class=y><div class=x><span id=t></span></div></div></div>");
    SelCtx& c = env().ctx;
    // The children of a1 are b1, c1, b2, c2 in that order. For "span > b ~ i" on c2 either b will
    // do, as both are children of a span. "b ~ b ~ i" needs two b elements before the subject: c2
    // has them, c1 has one.
    EXPECT_TRUE(sel::sel_matches(parse("span > b ~ i"), by_id(d, "c2"), c));
    EXPECT_TRUE(sel::sel_matches(parse("span > b + i"), by_id(d, "c1"), c));
    // Fails at once, because the subject of the selector is a b and c2 is an i.
    EXPECT_FALSE(sel::sel_matches(parse("i + b + i + b"), by_id(d, "c2"), c));
    EXPECT_TRUE(sel::sel_matches(parse("b + i + b + i"), by_id(d, "c2"), c));
    EXPECT_TRUE(sel::sel_matches(parse("b ~ b ~ i"), by_id(d, "c2"), c));
    EXPECT_FALSE(sel::sel_matches(parse("b ~ b ~ i"), by_id(d, "c1"), c));
    EXPECT_TRUE(sel::sel_matches(parse(".y > .x span"), by_id(d, "t"), c));
    EXPECT_TRUE(sel::sel_matches(parse(".x > .y .x > span"), by_id(d, "t"), c));
    EXPECT_FALSE(sel::sel_matches(parse(".y > .y span"), by_id(d, "t"), c));
    // The nearest span fails "body > span"; the walk must go on to the outer one.
    EXPECT_TRUE(sel::sel_matches(parse("body > span b"), by_id(d, "b1"), c));
    EXPECT_TRUE(sel::sel_matches(parse("span > span > b"), by_id(d, "b1"), c));
    // Above b1 there are just two spans, a1 and a0, and the chain asks for three.
    EXPECT_FALSE(sel::sel_matches(parse("span > span > span b"), by_id(d, "b1"), c));
    EXPECT_TRUE(sel::sel_matches(parse("span ~ div span"), by_id(d, "t"), c));
    EXPECT_TRUE(sel::sel_matches(parse("body > span ~ div > div span"), by_id(d, "t"), c));
    // The one span that comes before the outer div as a sibling is a0. Its parent is the body, so
    // it has no span above it, and a1 cannot stand in because it is not a sibling of any div.
    EXPECT_FALSE(sel::sel_matches(parse("span span ~ div span"), by_id(d, "t"), c));
    EXPECT_FALSE(sel::sel_matches(parse("b ~ div span"), by_id(d, "t"), c));
}

// Matching "a a a ... a x" against a deep chain of a elements is polynomial, and a selector of
// many thousands of compounds does not exhaust the native stack.
TEST(SelMatch, DeepChainsStayFast) {
    std::string doc;
    for (int i = 0; i < 60; i++) doc += "<span>";
    doc += "<i id=t></i>";
    Document* d = html(doc);
    std::string s;
    for (int i = 0; i < 40; i++) s += "span ";
    // No element is a div, so the answer has to be false however the forty spans are spread over
    // the sixty ancestors.
    s += "div i";
    SelCtx& c = env().ctx;
    uint64_t t0 = sys::now_us();
    EXPECT_FALSE(sel::sel_matches(parse(s), by_id(d, "t"), c));
    std::string ok;
    for (int i = 0; i < 40; i++) ok += "span ";
    ok += "i";
    EXPECT_TRUE(sel::sel_matches(parse(ok), by_id(d, "t"), c));
    // Five seconds in microseconds, counted from before the first parse; a wide bound meant to
    // catch explosive growth and not slight slowness.
    EXPECT_LT(sys::now_us() - t0, 5000000u);

    // Collecting at every allocation makes the parse of so many records quadratic.
    int compounds = gc::stress() ? 1000 : 20000;
    std::string big = "div";
    for (int i = 0; i < compounds; i++) big += " span";
    // The text asks for far more ancestors than the sixty in the document, so the match must end
    // in false when the ancestors run out.
    big += " i";
    Sel* b = parse(big);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(sel::sel_matches(b, by_id(d, "t"), c));
}

// ---- Class cache ----

TEST(SelMatch, ClassCacheAnswersAndOverflow) {
    std::string words;
    // Seventeen words, w0 to w16. ".w17" is thus the name that is missing, and ".w16" the last
    // that is present.
    for (int i = 0; i < 17; i++) words += " w" + std::to_string(i);
    Document* d = html("<p id=many class='" + words + "'></p><p id=few class='u v'></p>");
    SelCtx& c = env().ctx;
    // Emptied so that entries left by earlier tests cannot change the counters this test compares.
    sel::cls_cache_leeren();
    Node* many = by_id(d, "many");
    Node* few = by_id(d, "few");
    // The 17-word element overflows its cache slot: each of its tests scans the attribute again
    // (the scan counter moves every time, the cache's answer counter never).
    for (int round = 0; round < 2; round++) {
        for (const char* q : {".w0", ".w16", ".w17"}) {
            uint64_t scans = sel::mess_zaehler(1), answers = sel::mess_zaehler(2);
            EXPECT_EQ(sel::sel_matches(parse(q), many, c), std::strcmp(q, ".w17") != 0) << q;
            EXPECT_GT(sel::mess_zaehler(1), scans) << q;
            EXPECT_EQ(sel::mess_zaehler(2), answers) << q;
        }
    }
    // The answer 2 is neither yes nor no: the cache cannot tell for this element, and the matcher
    // has to read the attribute.
    EXPECT_EQ(sel::cls_cache_frage(c, many, many, atom("w0")), 2u);
    // The two-word element is answered from the cache without a scan.
    for (const char* q : {".v", ".w"}) {
        uint64_t scans = sel::mess_zaehler(1), answers = sel::mess_zaehler(2);
        EXPECT_EQ(sel::sel_matches(parse(q), few, c), std::strcmp(q, ".v") == 0) << q;
        EXPECT_GT(sel::mess_zaehler(2), answers) << q;
        EXPECT_EQ(sel::mess_zaehler(1), scans) << q;
    }
}

// A collection may reclaim an element and hand its address to a new one; the class cache must
// not answer for the new element with the old one's classes.
TEST(SelMatch, ClassCacheForgetsAcrossCollections) {
    Document* d = html("<p id=x class=one></p>");
    SelCtx& c = env().ctx;
    sel::cls_cache_leeren();
    Node* x = by_id(d, "x");
    EXPECT_EQ(sel::cls_cache_frage(c, x, x, atom("one")), 1u);
    // Counter 3 counts fills. The first question filled the slot, so the second must leave the
    // counter as it is.
    uint64_t fills = sel::mess_zaehler(3);
    EXPECT_EQ(sel::cls_cache_frage(c, x, x, atom("one")), 1u);
    EXPECT_EQ(sel::mess_zaehler(3), fills);
    gc::collect();
    // After a collection the slot is filled again from the element's own attribute.
    EXPECT_EQ(sel::cls_cache_frage(c, x, x, atom("one")), 1u);
    EXPECT_EQ(sel::mess_zaehler(3), fills + 1);

    // The same for the current-element cache of the context.
    uint32_t keys[SEL_CUR_MAX];
    // Two keys: the id x and the class one. The call also makes x the current element of the
    // context, which the next check relies on.
    EXPECT_EQ(sel::elem_schluessel(x, c, keys), 2);
    EXPECT_TRUE(sel::cur_valid(c, x));
    gc::collect();
    EXPECT_FALSE(sel::cur_valid(c, x));
    // With both caches out of date the match still has to be right, since it then goes back to the
    // attribute.
    EXPECT_TRUE(sel::sel_matches(parse(".one"), x, c));
}

// Addresses are stored combined with this mask, so that no plain copy of a pointer is left behind
// that could keep a doomed element from being collected.
constexpr uintptr_t HIDE = 0x5A5A5A5A5A5A5A5Aull;
constexpr int DOOMED = 256;
// One entry per cache slot, holding the masked address of the slot's owner, or 0 when the slot has
// none.
uintptr_t hidden_owners[CLS_SLOTS];

// Must not be inlined: the element pointers then live in a stack frame that is gone when the
// function returns, and not in the frame of the test that collects.
__attribute__((noinline)) void cache_doomed_elements() {
    for (int i = 0; i < DOOMED; i++) {
        Result<Elem*> e = node::elem_new(tag::P, node::NS_HTML);
        ASSERT_EQ(e.status, STATUS_OK);
        Result<Chain*> v = node::chain_new();
        ASSERT_EQ(v.status, STATUS_OK);
        (void)node::chain_push(v.value, 'a');
        (void)node::attr_set(e.value, tag::CLASS, node::NS_NONE, v.value);
        // Asking for the class while the element is alive is what puts its address into a cache
        // slot.
        EXPECT_EQ(sel::cls_cache_frage(env().ctx, e.value, e.value, atom("a")), 1u);
    }
}

__attribute__((noinline)) void scrub() {
    // Overwrites the stack area that earlier calls used, where old element pointers may remain.
    // volatile keeps the compiler from dropping writes whose result nobody reads.
    volatile uint8_t buf[32768];
    for (auto& b : buf) b = 0;
}

// New elements with the class "b" until one lands on an address the cache still names as an
// owner: 1 when the cache then answered for the new element, -1 when it answered with the old
// element's classes, 0 when no address was reused.
__attribute__((noinline)) int reuse_address() {
    for (int i = 0; i < 20000; i++) {
        Result<Elem*> e = node::elem_new(tag::P, node::NS_HTML);
        if (e.status != STATUS_OK) return 0;
        uint32_t slot = sel::cls_slot(e.value);
        // Both sides are compared in masked form, so the old address is not rebuilt in plain. An
        // address belongs to one slot, which makes a single comparison per element enough.
        if ((reinterpret_cast<uintptr_t>(e.value) ^ HIDE) != hidden_owners[slot]) continue;
        Result<Chain*> v = node::chain_new();
        if (v.status != STATUS_OK) return 0;
        (void)node::chain_push(v.value, 'b');
        (void)node::attr_set(e.value, tag::CLASS, node::NS_NONE, v.value);
        // The former owner had the class "a" and the new element has "b". An outdated slot would
        // therefore answer something other than 1 here.
        return sel::cls_cache_frage(env().ctx, e.value, e.value, atom("b")) == 1 ? 1 : -1;
    }
    return 0;
}

TEST(SelMatch, ClassCacheAfterAddressReuse) {
    // The order of the steps is essential: fill the cache, leave that frame, wipe the stack,
    // collect, and then note which addresses the slots still name. Noting them earlier would put
    // addresses of live elements in the table, and the reuse could not be told from them.
    sel::cls_cache_leeren();
    cache_doomed_elements();
    scrub();
    gc::collect();
    for (uint32_t i = 0; i < CLS_SLOTS; i++)
        hidden_owners[i] = sel::cls_cache.slots[i].owner
                               ? reinterpret_cast<uintptr_t>(sel::cls_cache.slots[i].owner) ^ HIDE
                               : 0;
    int r = reuse_address();
    // Only a wrong answer is a failure. Whether the allocator hands out an old address again
    // cannot be forced, so a run without reuse is skipped.
    EXPECT_NE(r, -1);
    if (r == 0) GTEST_SKIP() << "no address was reused";
}

// ---- Text tests ----

CpBuf cps(const char* s) {
    CpBuf b;
    mem::cp_init(b);
    // The cast keeps bytes from 0x80 up positive, so 0xC3 becomes 195 even where char is signed.
    // The caller frees the buffer.
    for (const char* p = s; *p; p++) mem::cp_push(b, uint8_t(*p));
    return b;
}

TEST(SelText, OperatorsInBothModes) {
    struct Case {
        int op;  // 2 ~=, 3 |=, 4 ^=, 5 $=, 6 *=, 1 =
        const char* hay;
        const char* needle;
        bool fold;
        bool expect;
    };
    // For |= the text must equal the value or go on with "-", so "en-GB" passes and "english" does
    // not. In "aaab" the value "aab" starts at index 1, inside a failed attempt at index 0, so the
    // search may not jump past the letters it has read. A value with a space in it cannot be one
    // word, hence "a b" fails for ~=.
    const Case cases[] = {
        {1, "abc", "abc", false, true},   {1, "abc", "ABC", false, false}, {1, "abc", "ABC", true, true},
        {1, "", "", false, true},         {2, " a\tb\n", "b", false, true}, {2, "ab", "a", false, false},
        {2, "a b", "", false, false},     {2, "a b", "a b", false, false}, {3, "en", "en", false, true},
        {3, "en-GB", "en", false, true},  {3, "english", "en", false, false}, {3, "", "", false, true},
        {3, "-x", "", false, true},       {3, "x", "", false, false},     {3, "EN-gb", "en", true, true},
        {4, "abc", "ab", false, true},    {4, "abc", "", false, false},   {4, "ab", "abc", false, false},
        {5, "abc", "bc", false, true},    {5, "abc", "BC", true, true},   {5, "abc", "", false, false},
        {6, "abcabd", "abd", false, true}, {6, "abcabd", "ABD", true, true}, {6, "abc", "", false, false},
        {6, "ab", "abc", false, false},   {6, "aaab", "aab", false, true}, {6, "abc", "d", false, false},
        {6, "\xc3" "A", "a", true, true},
    };
    for (uint32_t mode = 0; mode < 2; mode++) {
        sel::sel_slow(mode == 1);
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.hay) + " op" + std::to_string(k.op) + " " + k.needle);
            CpBuf h = cps(k.hay), n = cps(k.needle);
            // Stays false if a row names an operator the switch does not know.
            bool got = false;
            switch (k.op) {
                case 1: got = sel::cp_equal_range(h, 0, h.len, n, k.fold); break;
                case 2: got = sel::cp_has_word(h, n, k.fold); break;
                case 3: got = sel::cp_dash(h, n, k.fold); break;
                case 4: got = sel::cp_starts(h, n, k.fold); break;
                case 5: got = sel::cp_ends(h, n, k.fold); break;
                case 6: got = sel::cp_contains(h, n, k.fold); break;
            }
            EXPECT_EQ(got, k.expect);
            mem::cp_free(h);
            mem::cp_free(n);
        }
    }
    // Back to the normal mode for the tests that follow.
    sel::sel_slow(false);
}

// ---- Rule-index keys ----

TEST(SelKeys, SelectorKeys) {
    SelCtx& c = env().ctx;
    struct Case {
        const char* text;
        uint32_t kind;
        const char* key;  // null: 0
    };
    // The key is taken from the rightmost compound: an id first, then a class, then the type, then
    // an attribute name, whatever their order in the text. So ".b#a" is filed under the id and
    // "[x]div" under the type. Among equals the first one is used. Type names are filed in lower
    // case, while the class Q keeps its case.
    const Case cases[] = {
        {"#a.b", sel::KEY_ID, "a"},    {".b.c", sel::KEY_CLASS, "b"}, {"div.b", sel::KEY_CLASS, "b"},
        {"div", sel::KEY_TYPE, "div"}, {"DIV", sel::KEY_TYPE, "div"}, {"[href]", sel::KEY_ATTR, "href"},
        {"*", 0, nullptr},             {":hover", 0, nullptr},        {"::before", 0, nullptr},
        {".b#a", sel::KEY_ID, "a"},    {"[x]div", sel::KEY_TYPE, "div"}, {"p > .Q", sel::KEY_CLASS, "Q"},
        {"[y][x]", sel::KEY_ATTR, "y"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        Sel* s = parse(k.text);
        ASSERT_NE(s, nullptr);
        // Starts at a value that is not expected, so that a 0 afterwards shows the function wrote
        // it.
        uint32_t out = 99;
        EXPECT_EQ(sel::sel_schluessel(s, c, out), k.kind);
        EXPECT_EQ(out, k.key ? atom(k.key) : 0u);
    }
    uint32_t out = 99;
    EXPECT_EQ(sel::sel_schluessel(nullptr, c, out), 0u);
    EXPECT_EQ(out, 0u);

    Sel* is = parse(":is(.a, #b)");
    ASSERT_NE(is, nullptr);
    // A selector that is a lone :is() or :where() can be filed under each of its arguments. With
    // something beside it, as in ":is(.a):hover", the count is 0. An index past the last argument
    // gives no key.
    EXPECT_EQ(sel::sel_is_n(is), 2u);
    EXPECT_EQ(sel::sel_is_schluessel(is, 0, c, out), sel::KEY_CLASS);
    EXPECT_EQ(out, atom("a"));
    EXPECT_EQ(sel::sel_is_schluessel(is, 1, c, out), sel::KEY_ID);
    EXPECT_EQ(out, atom("b"));
    EXPECT_EQ(sel::sel_is_schluessel(is, 2, c, out), 0u);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(sel::sel_is_n(parse(":is(.a):hover")), 0u);
    EXPECT_EQ(sel::sel_is_n(parse(":where(a, b, c)")), 3u);

    // Gives the type name of the rightmost compound in the case it was written, or 0 when there is
    // none. In "#x.svg" the word svg is a class and does not count.
    EXPECT_EQ(sel::sel_typ_xatom(parse("foreignObject.x")), atom("foreignObject"));
    EXPECT_EQ(sel::sel_typ_xatom(parse(".x foreignObject")), atom("foreignObject"));
    EXPECT_EQ(sel::sel_typ_xatom(parse(".x")), 0u);
    EXPECT_EQ(sel::sel_typ_xatom(parse(".x svg")), atom("svg"));
    EXPECT_EQ(sel::sel_typ_xatom(parse("#x svg")), atom("svg"));
    EXPECT_EQ(sel::sel_typ_xatom(parse("svg#x")), atom("svg"));
    EXPECT_EQ(sel::sel_typ_xatom(parse("#x.svg")), 0u);

    // The number depends on the kind of the selector's test. "*" and "::before" share 1 because
    // the parser gives a lone pseudo-element a universal test.
    const std::pair<const char*, uint32_t> restart[] = {
        {"*", 1}, {":is(a)", 2}, {":where(a)", 2}, {":not(a)", 3}, {"a", 5}, {".a", 5},
        {"#a", 5}, {"[a]", 5}, {":hover", 4}, {"::before", 1},
    };
    for (const auto& r : restart) EXPECT_EQ(sel::sel_restart(parse(r.first)), r.second) << r.first;
    EXPECT_EQ(sel::sel_restart(nullptr), 0u);
    EXPECT_TRUE(sel::sel_hat_root(parse("a:root")));
    // Only the subject compound counts: in ":root a" the :root belongs to an ancestor.
    EXPECT_FALSE(sel::sel_hat_root(parse(":root a")));
}

std::string class_words(int n) {
    std::string s;
    // The words are k0 to k(n-1), so the name k followed by n is the first that is absent.
    for (int i = 0; i < n; i++) s += " k" + std::to_string(i);
    return s;
}

TEST(SelKeys, ElementKeys) {
    SelCtx& c = env().ctx;
    uint32_t keys[SEL_CUR_MAX];
    Document* d = html("<p id=x class=' a  b a '></p><p id=''></p><p id=e></p>");
    Node* x = by_id(d, "x");
    // Parsed first: a collection in between would (rightly) retire the current-element cache.
    Sel* xb = parse("#x.b");
    Sel* dot_c = parse(".c");
    // The id comes first and the classes follow in attribute order, repeats included: x, a, b, a.
    // The context's cur_count leaves out the id and is therefore 3.
    ASSERT_EQ(sel::elem_schluessel(x, c, keys), 4);
    EXPECT_EQ(keys[0], atom("x"));
    EXPECT_EQ(keys[1], atom("a"));
    EXPECT_EQ(keys[2], atom("b"));
    EXPECT_EQ(keys[3], atom("a"));
    EXPECT_EQ(c.cur_count, 3u);
    EXPECT_EQ(c.cur_classes[2], atom("a"));
    EXPECT_EQ(c.cur_elem, x);
    EXPECT_EQ(c.cur_has_id, 1u);
    // Class tests on the current element are answered from its key cache.
    for (Sel* q : {xb, dot_c}) {
        // Counter 0 counts answers from the current-element cache. It has to move for the absent
        // class c as well, since the cache can say no without a scan.
        uint64_t from_cache = sel::mess_zaehler(0);
        EXPECT_EQ(sel::sel_matches(q, x, c), q == xb);
        EXPECT_GT(sel::mess_zaehler(0), from_cache);
    }

    Node* empty_id = by_id(d, "e")->prev_sibling;
    ASSERT_NE(empty_id, nullptr);
    // An empty id gives no key, yet the element still becomes the current one with cur_has_id 0.
    EXPECT_EQ(sel::elem_schluessel(empty_id, c, keys), 0);
    EXPECT_EQ(c.cur_elem, empty_id);
    EXPECT_EQ(c.cur_has_id, 0u);
    EXPECT_EQ(sel::elem_schluessel(nullptr, c, keys), 0);
    // Asking with null clears the current element, a simple way to switch this cache off.
    EXPECT_EQ(c.cur_elem, nullptr);
    EXPECT_EQ(sel::elem_schluessel(x->first_child, c, keys), 0);  // null: no children

    struct Case {
        bool id;
        int words;
        int64_t expect;
    };
    // The limit of 64 keys includes the id: an id with 63 classes just fits, while an id with 64,
    // or 65 classes without an id, gives -1.
    const Case cases[] = {{false, 64, 64}, {true, 63, 64}, {true, 64, -1}, {false, 65, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.words));
        std::string text = std::string("<div ") + (k.id ? "id=z " : "") + "class='" + class_words(k.words) + "'>";
        Document* dd = html(text);
        Node* el = dd->first_child;
        // html > head, body > div
        el = el->last_child->first_child;
        ASSERT_TRUE(node::elem_is(el, tag::DIV));
        EXPECT_EQ(sel::elem_schluessel(el, c, keys), k.expect);
        if (k.expect < 0) {
            // A list that did not fit is not kept in part. If it were, a class beyond the limit
            // would be reported as absent.
            EXPECT_EQ(c.cur_elem, nullptr);
            EXPECT_EQ(c.cur_count, 0u);
        } else {
            EXPECT_EQ(c.cur_elem, el);
        }
        // The answers do not depend on which path a class test takes.
        EXPECT_TRUE(sel::sel_matches(parse(".k62"), el, c));
        // k64 is the 65th word, so only the longest list contains it.
        EXPECT_EQ(sel::sel_matches(parse(".k64"), el, c), k.words > 64);
    }
}

TEST(SelKeys, AttributeNames) {
    uint32_t out[64];
    for (int n : {0, 3, 64, 65}) {
        std::string text = "<div";
        for (int i = 0; i < n; i++) text += " t" + std::to_string(i);
        text += ">";
        Document* d = html(text);
        Node* el = d->first_child->last_child->first_child;
        ASSERT_TRUE(node::elem_is(el, tag::DIV));
        int64_t got = sel::elem_merkmale(el, out, 64);
        // 64 names fit exactly and a 65th gives -1, so a caller can tell a full list from one that
        // was cut.
        EXPECT_EQ(got, n > 64 ? -1 : n) << n;
        if (n > 0 && n <= 64) {
            EXPECT_EQ(out[0], atom("t0"));
        }
    }
    EXPECT_EQ(sel::elem_merkmale(nullptr, out, 64), 0);
}

// The unlimited forms take every key and attribute; the current-element cache then answers for
// every class, however many.
TEST(SelKeys, UnlimitedKeysAndAttributeNames) {
    SelCtx& c = env().ctx;
    CpBuf names{nullptr, 0, 0};
    // A reference, because elem_schluessel_alle() fills the context's own buffer and the lines
    // below read the new contents after every call.
    const CpBuf& keys = c.key_buf;
    for (int words : {3, 64, 65, 150}) {
        SCOPED_TRACE(std::to_string(words));
        std::string text = "<div id=z class='" + class_words(words) + "'";
        for (int i = 0; i < words; i++) text += " t" + std::to_string(i);
        Document* dd = html(text + ">");
        Node* el = dd->first_child->last_child->first_child;
        ASSERT_TRUE(node::elem_is(el, tag::DIV));
        // One key for the id plus one for each word. The id is at index 0, so the last class is at
        // index words.
        ASSERT_EQ(sel::elem_schluessel_alle(el, c), words + 1);
        EXPECT_EQ(mem::cp_at(keys, 0), atom("z"));
        EXPECT_EQ(mem::cp_at(keys, uint64_t(words)), atom(("k" + std::to_string(words - 1)).c_str()));
        EXPECT_EQ(c.cur_elem, el);
        EXPECT_EQ(c.cur_count, uint64_t(words));
        // The cache answers for classes past the 64th too (parsed first: a collection in between
        // would retire the cache).
        Sel* last = parse((".k" + std::to_string(words - 1)).c_str());
        Sel* absent = parse((".k" + std::to_string(words)).c_str());
        Sel* id = parse("#z");
        // Filled again after the three selectors were parsed, so that the matches below find a
        // valid cache.
        ASSERT_EQ(sel::elem_schluessel_alle(el, c), words + 1);
        for (Sel* q : {last, absent}) {
            uint64_t from_cache = sel::mess_zaehler(0);
            EXPECT_EQ(sel::sel_matches(q, el, c), q == last);
            EXPECT_GT(sel::mess_zaehler(0), from_cache);  // answered from the key cache
        }
        EXPECT_TRUE(sel::sel_matches(id, el, c));
        // The count is the t attributes plus id and class, which come first; the last t attribute
        // is therefore at index words + 1.
        ASSERT_EQ(sel::elem_merkmale_alle(el, names), words + 2);  // id, class and the t attributes
        EXPECT_EQ(mem::cp_at(names, uint64_t(words + 1)), atom(("t" + std::to_string(words - 1)).c_str()));
    }
    EXPECT_EQ(sel::elem_schluessel_alle(nullptr, c), 0);
    EXPECT_EQ(c.cur_elem, nullptr);
    EXPECT_EQ(sel::elem_merkmale_alle(nullptr, names), 0);
    mem::cp_free(names);
}

TEST(SelMatch, QueriesOfTheTreeApi) {
    // ctx_new then ctx_init, as the DOM host does it; a second init loses nothing.
    SelCtx c = sel::ctx_new(env().names);
    sel::ctx_init(c);
    sel::ctx_init(c);
    EXPECT_EQ(c.atom_class, tag::CLASS);
    EXPECT_EQ(c.atom_id, tag::ID);
    Document* d = html("<ul><li class=a id=one><li class=b id=two></ul>");
    Sel* s = parse("ul > .b");
    // match_complex takes a single selector through its rightmost compound and does not look at
    // the others of a list.
    EXPECT_FALSE(sel::match_complex(s->compound, by_id(d, "one"), c));
    EXPECT_TRUE(sel::match_complex(s->compound, by_id(d, "two"), c));
    EXPECT_TRUE(sel::elem_hat_platzhalter(c, nullptr) == false);

    // An element matched by two selectors of the list comes once; the root itself never does.
    Elem* ul = by_id(d, "one") ? static_cast<Elem*>(by_id(d, "one")->parent) : nullptr;
    ASSERT_NE(ul, nullptr);
    Sel* list = parse("li, #two, ul");
    // The result follows tree order and not the order of the selector list: ul is named last but
    // comes first in the document. Started at ul itself, the query looks only below it and finds
    // the first li.
    EXPECT_EQ(sel::dom_query(d, list, c), ul);
    EXPECT_EQ(sel::dom_query(ul, list, c), by_id(d, "one"));
    Result<gc::GcVec*> all = sel::dom_query_all(ul, list, c);
    ASSERT_EQ(all.status, STATUS_OK);
    ASSERT_EQ(gc::vec_len(all.value), 2u);
    EXPECT_EQ(gc::vec_get_ref<Elem>(all.value, 0), by_id(d, "one"));
    EXPECT_EQ(gc::vec_get_ref<Elem>(all.value, 1), by_id(d, "two"));
    // A null list, which is what an invalid selector parses to, finds nothing; the collecting form
    // returns an empty vector and not null.
    EXPECT_EQ(sel::dom_query(d, nullptr, c), nullptr);
    Result<gc::GcVec*> none = sel::dom_query_all(d, nullptr, c);
    ASSERT_EQ(none.status, STATUS_OK);
    EXPECT_EQ(gc::vec_len(none.value), 0u);
    sel::ctx_free(c);
}

}  // namespace

namespace {

// The matcher's answers against plain exhaustive backtracking, over random trees and random
// chains of type selectors and combinators.
bool reference_match(const Cpd* cpd, Node* n, SelCtx& c) {
    if (!sel::match_compound(cpd, n, c)) return false;
    if (!cpd->left) return true;
    switch (cpd->combinator) {
        case sel::COMB_CHILD:
            // The kind check keeps the Document out: "*" would accept it, and "* > a" would then
            // match an element directly below the Document.
            return n->parent && n->parent->kind == node::KIND_ELEM && reference_match(cpd->left, n->parent, c);
        case sel::COMB_DESCENDANT:
            for (Node* a = n->parent; a && a->kind == node::KIND_ELEM; a = a->parent)
                if (reference_match(cpd->left, a, c)) return true;
            return false;
        case sel::COMB_NEXT: {
            // The adjacent combinator has one candidate; the subsequent one below goes on through
            // all earlier element siblings.
            Node* p = sel::previous_elem(n);
            return p && reference_match(cpd->left, p, c);
        }
        case sel::COMB_SUBSEQUENT:
            for (Node* p = sel::previous_elem(n); p; p = sel::previous_elem(p))
                if (reference_match(cpd->left, p, c)) return true;
            return false;
        default: return false;
    }
}

TEST(SelMatch, SameAnswersAsExhaustiveBacktracking) {
    SelCtx& c = env().ctx;
    const uint32_t names[] = {tag::A, tag::B, tag::I};
    const char* const texts[] = {"a", "b", "i", "*"};
    const char* const combs[] = {" ", " > ", " + ", " ~ "};
    // A fixed seed gives the same trees and selectors on every run, so a failure can be repeated.
    uint64_t seed = 12345;
    auto rnd = [&](uint64_t n) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // The upper bits are used because the low bits of such a generator repeat after a short
        // period.
        return (seed >> 33) % n;
    };
    uint64_t agree = 0;
    for (int round = 0; round < 60; round++) {
        Result<Document*> d = node::document_new();
        ASSERT_EQ(d.status, STATUS_OK);
        Node* doc = d.value;
        Node* all[40];
        int count = 0;
        for (int i = 0; i < 40; i++) {
            Result<Elem*> e = node::elem_new(names[rnd(3)], node::NS_HTML);
            ASSERT_EQ(e.status, STATUS_OK);
            // The first element hangs below the Document and each later one below a random earlier
            // one, so the tree is connected and has no cycles.
            Node* parent = i == 0 ? doc : all[rnd(uint64_t(count))];
            node::append_child(parent, e.value);
            all[count++] = e.value;
        }
        for (int k = 0; k < 20; k++) {
            std::string s = texts[rnd(4)];
            // One to five compounds, joined by random combinators.
            uint64_t len = 1 + rnd(5);
            for (uint64_t j = 1; j < len; j++) s += std::string(combs[rnd(4)]) + texts[rnd(4)];
            Sel* sl = parse(s);
            ASSERT_NE(sl, nullptr) << s;
            for (int i = 0; i < count; i++) {
                bool want = reference_match(sl->compound, all[i], c);
                ASSERT_EQ(sel::match_complex(sl->compound, all[i], c), want) << s << " @" << i;
                agree++;
            }
        }
    }
    // 48000 comparisons. The total shows that no round ended early or ran with fewer elements.
    EXPECT_EQ(agree, 60u * 20u * 40u);
}

}  // namespace

namespace {

// Nested arguments with descendant combinators that fail everywhere: each level walks all
// ancestors and asks the level inside at each of them.
TEST(SelMatch, NestedArgumentsStayPolynomial) {
    std::string doc;
    for (int i = 0; i < 40; i++) doc += "<span>";
    doc += "<i id=t></i>";
    Document* d = html(doc);
    std::string s = "zzz";
    // The first pass gives ":is(zzz span)", the second ":is(:is(zzz span) span)". Asked afresh at
    // each of the forty ancestors, the work would multiply with every one of the twelve levels.
    for (int level = 0; level < 12; level++) s = ":is(" + s + " span)";
    std::string n = "zzz";
    // Two :not() per level, so the inner test is asked in its original sense again while the
    // arguments nest twice as deep.
    for (int level = 0; level < 12; level++) n = ":not(:not(" + n + ") span)";
    Sel* is = parse(s + " i");
    Sel* nots = parse(n + " i");
    ASSERT_NE(is, nullptr);
    ASSERT_NE(nots, nullptr);
    SelCtx& c = env().ctx;
    uint64_t t0 = sys::now_us();
    // No element is called zzz, so the innermost test fails everywhere and so does each level
    // around it.
    EXPECT_FALSE(sel::sel_matches(is, by_id(d, "t"), c));
    EXPECT_FALSE(sel::sel_matches(parse(":has(" + s + ")"), d->first_child, c));
    (void)sel::sel_matches(nots, by_id(d, "t"), c);
    // A nested form that does match, so that an implementation answering false to everything would
    // be noticed.
    EXPECT_TRUE(sel::sel_matches(parse(":is(:is(span span) span) i"), by_id(d, "t"), c));
    EXPECT_LT(sys::now_us() - t0, 5000000u);
}

}  // namespace

namespace {

// Names from escapes and beyond ASCII are interned the same way on both sides, so every path of
// the class and id tests (current-element cache, class cache, text) agrees.
TEST(SelMatch, EscapedAndNonAsciiNames) {
    Document* d = html("<p id=x class='1a &eacute;t&eacute; &#x10400;'></p><p id='&eacute;'></p>");
    SelCtx& c = env().ctx;
    Node* x = by_id(d, "x");
    // An escape ends at the space, so "\31 a" is the name 1a. "\e9t\e9" is the class as the
    // document has it, while "\c9t\e9" starts with the capital letter and must fail because class
    // names are compared exactly.
    const std::pair<const char*, bool> cases[] = {
        {".\\31 a", true},     {".\\e9t\\e9", true}, {".\\10400", true}, {".\\c9t\\e9", false},
        {"#\\e9", false},      {"[class~=\\31 a]", true},
    };
    uint32_t keys[SEL_CUR_MAX];
    for (int path = 0; path < 3; path++) {
        sel::cls_cache_leeren();
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(k.first) + " path " + std::to_string(path));
            Sel* s = parse(k.first);
            ASSERT_NE(s, nullptr);
            // Path 1 answers from the current-element cache; the others leave it empty.
            int64_t want = path == 1 ? 4 : 0;
            // Repeated for every selector because the parse just before may have run a collection,
            // which would make the current-element cache invalid.
            ASSERT_EQ(sel::elem_schluessel(path == 1 ? x : nullptr, c, keys), want);
            if (path == 2) sel::sel_slow(true);
            EXPECT_EQ(sel::sel_matches(s, x, c), k.second);
            sel::sel_slow(false);
        }
    }
    Node* e_id = by_id(d, "x")->next_sibling;
    ASSERT_NE(e_id, nullptr);
    EXPECT_TRUE(sel::sel_matches(parse("#\\e9"), e_id, c));
    EXPECT_FALSE(sel::sel_matches(parse("#\\c9"), e_id, c));
    uint32_t out = 0;
    // The key computed from the selector has to equal the one computed from the element. Index 2
    // is the second class, after the id and the class 1a.
    EXPECT_EQ(sel::sel_schluessel(parse("p.\\e9t\\e9"), c, out), sel::KEY_CLASS);
    ASSERT_EQ(sel::elem_schluessel(x, c, keys), 4);
    EXPECT_EQ(keys[2], out);
}

}  // namespace

// ARIA reflection: role and the aria* properties of elements read and write their attributes,
// the enumerated ones through their keyword tables.
#include <string>

#include "bindings/page_bed.h"

namespace {

struct Case {
    const char* script;
    const char* want;
};

// The script stands after the div, so the lookup finds it, and its var makes d a global that later
// evals on the page can use.
const char* const PAGE = "<!doctype html><body><div id=d></div><script>var d = document.getElementById('d');</script>";

TEST(Aria, FreshElementsReadNull) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    // The names come from the prototype itself, so an accessor gained or lost shows in the count
    // of 41. The strict comparison accepts only null for a missing attribute, neither an empty
    // string nor undefined.
    EXPECT_EQ(p.eval("var names = Object.getOwnPropertyNames(Element.prototype).filter(n => /^aria|^role$/.test(n));"
                     " [names.length, names.every(n => d[n] === null)].join()"),
              "41,true");
}

TEST(Aria, KeywordTablesAndFreeText) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    // The rows run in order on one page and build on each other: the aria-sort row reads the 'zzz'
    // that the loop before it stored. Keywords match in either letter case but untrimmed, so
    // 'MIXED' reads as mixed, while 'true ' counts as unknown and gives false. The getter answers
    // the keyword; the attribute keeps the text as written.
    const Case cases[] = {
        {"d.setAttribute('role', ' Button '); d.role", " Button "},
        {"d.setAttribute('role', ''); JSON.stringify(d.role)", "\"\""},
        {"d.setAttribute('aria-label', 'Hi  There'); d.ariaLabel", "Hi  There"},
        {"d.setAttribute('aria-checked', 'MIXED'); d.ariaChecked", "mixed"},
        {"d.setAttribute('aria-hidden', 'true '); d.ariaHidden", "false"},
        {"var unknown = {}; for (const n of ['ariaChecked', 'ariaExpanded', 'ariaOrientation', 'ariaPressed',"
         " 'ariaSelected', 'ariaCurrent', 'ariaInvalid', 'ariaLive', 'ariaAutoComplete', 'ariaSort', 'ariaBusy',"
         " 'ariaHasPopup']) { d[n] = 'zzz'; unknown[n] = d[n] } JSON.stringify(unknown)",
         "{\"ariaChecked\":null,\"ariaExpanded\":null,\"ariaOrientation\":null,\"ariaPressed\":null,"
         "\"ariaSelected\":null,\"ariaCurrent\":\"true\",\"ariaInvalid\":\"true\",\"ariaLive\":\"off\","
         "\"ariaAutoComplete\":\"none\",\"ariaSort\":\"none\",\"ariaBusy\":\"false\",\"ariaHasPopup\":\"false\"}"},
        {"d.getAttribute('aria-sort')", "zzz"},
        {"d.ariaCurrent = 'Location'; [d.ariaCurrent, d.getAttribute('aria-current')].join()", "location,Location"},
        {"d.ariaValueNow = 5; [d.getAttribute('aria-valuenow'), typeof d.ariaValueNow].join()", "5,string"},
        {"d.ariaLabel = null; d.ariaBusy = undefined; [d.hasAttribute('aria-label'), d.ariaLabel].join()", "false,"},
        {"try { d.ariaLabel = Symbol() } catch (e) { e instanceof TypeError }", "true"},
        // A receiver that is no element answers undefined.
        {"var g = Object.getOwnPropertyDescriptor(Element.prototype, 'ariaLabel').get;"
         " [g.call({}), g.call(document.createTextNode('t'))].join('|')",
         "|"},
    };
    for (const Case& c : cases) EXPECT_EQ(p.eval(c.script), c.want) << c.script;
}

// Every change leaves an attribute record, also one that writes the value already there; removing
// an absent attribute changes nothing and leaves none.
TEST(Aria, ChangesLeaveMutationRecords) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    domjs::DomHost& h = p.host();
    // The log is emptied before logging goes on, since the count below takes in everything the log
    // holds.
    ASSERT_EQ(domjs::host_mut_clear(h), STATUS_OK);
    domjs::host_mut_on(h, 0);
    // Four writes make three records: setting tab, setting tab again and removing role give one
    // each, while ariaLabel = null finds no attribute to remove.
    EXPECT_EQ(p.eval("d.role = 'tab'; d.role = 'tab'; d.ariaLabel = null; d.role = null; 1"), "1");
    domjs::host_mut_off(h);
    const gc::GcVec* recs = domjs::host_mut_records(h);
    ASSERT_EQ(gc::vec_len(recs), 3u);
    for (uint64_t i = 0; i < gc::vec_len(recs); i++)
        EXPECT_EQ(gc::vec_get_ref<domjs::MutRec>(recs, i)->type, domjs::MUT_ATTRIBUTES) << i;
}

}  // namespace

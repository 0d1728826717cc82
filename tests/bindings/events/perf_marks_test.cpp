// performance.mark refuses the names of the navigation timing attributes with a SyntaxError, and
// records nothing then; a measure may still take such a name, and other names stay free.
#include <gtest/gtest.h>

#include <string>

#include "bindings/page_bed.h"

namespace {

using page_bed::Page;

TEST(PerfMarks, TimingAttributeNamesAreRefused) {
    Page p;
    ASSERT_TRUE(p.load("<body></body>"));
    static const char* const CASES[] = {"navigationStart", "fetchStart", "domComplete", "loadEventEnd",
                                        "secureConnectionStart", "domContentLoadedEventEnd"};
    for (const char* name : CASES) {
        const std::string js = std::string("var r; try { performance.mark('") + name +
                               "'); r = 'no throw'; } catch (e) { r = e.name + ':' + (e instanceof DOMException); } r";
        EXPECT_EQ(p.eval(js), "SyntaxError:true") << name;
    }
    EXPECT_EQ(p.eval("performance.getEntries().length"), "0");
}

TEST(PerfMarks, OtherNamesAndMeasuresStayFree) {
    Page p;
    ASSERT_TRUE(p.load("<body></body>"));
    // Near misses of the attribute names, the empty name and a measure named like an attribute.
    EXPECT_EQ(p.eval("performance.mark('navigationstart'); performance.mark('fetchStart2'); performance.mark('');"
                     "performance.mark({toString: function () { return 'x'; }});"
                     "performance.measure('domComplete', 'x');"
                     "performance.getEntries().map(function (e) { return e.entryType + ':' + e.name; }).join()"),
              "mark:navigationstart,mark:fetchStart2,mark:,mark:x,measure:domComplete");
    // A name whose conversion throws becomes the empty string and the exception reaches the script.
    EXPECT_EQ(p.eval("var r; try { performance.mark({toString: function () { throw new RangeError('n'); }}); }"
                     " catch (e) { r = e.name; } r"),
              "RangeError");
}

TEST(PerfMarks, ListsFollowTheStartTimes) {
    Page p;
    ASSERT_TRUE(p.load("<body></body>"));
    // A measure from an earlier mark, recorded after a later one, is listed before it; equal times
    // keep the order of recording.
    EXPECT_EQ(p.eval("performance.mark('a'); var t0 = Date.now(); while (Date.now() < t0 + 3) {}"
                     "performance.mark('b'); performance.measure('m', 'a'); performance.mark('c');"
                     "performance.measure('n', 'a');"
                     "[performance.getEntries(), performance.getEntriesByName('a'), performance.getEntriesByType('measure')]"
                     ".map(function (l) { return l.map(function (e) { return e.name; }).join(); }).join(';')"),
              "a,m,n,b,c;a;m,n");
}

TEST(PerfMarks, TheClockCountsFromTheDocumentsSetUp) {
    Page p;
    ASSERT_TRUE(p.load("<body></body>"));
    // The first mark of the document lies past the 3 ms the script waits, near what now() answers
    // (the prelude's clock starts a little after the document's set-up).
    EXPECT_EQ(p.eval("var t0 = Date.now(); while (Date.now() < t0 + 3) {}"
                     "var m = performance.mark('first'); m.startTime >= 3 && Math.abs(performance.now() - m.startTime) < 20"),
              "true");
}

}  // namespace

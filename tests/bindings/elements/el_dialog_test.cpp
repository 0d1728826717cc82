// Dialog and details from script: the open state as the attribute, show, showModal and close,
// returnValue, the toggle tasks that follow a change (and only a change made here), the close
// event, and the name groups of details elements.
#include <gtest/gtest.h>

#include <string>

#include "bindings/page_bed.h"

namespace {

using page_bed::Page;

// Runs the page's due tasks and element events.
void turn(Page& p) { (void)script::machine_tick(*p.m, 0, 1000); }

const char* const LOG =
    "<body><script>var log = [];"
    "function watch(e, name) { e.addEventListener('toggle', function () { log.push(name + ':toggle'); });"
    "  e.addEventListener('close', function () { log.push(name + ':close'); }); }</script>";

TEST(Dialog, ShowOpensOnceAndTogglesLater) {
    Page p;
    ASSERT_TRUE(p.load(LOG));
    EXPECT_EQ(p.eval("var d = document.createElement('dialog'); watch(d, 'd'); document.body.appendChild(d);"
                     "d.show(); [d.open, d.getAttribute('open'), log.length].join()"),
              "true,,0");
    EXPECT_EQ(p.eval("d.show(); d.showModal(); log.length"), "0");
    turn(p);
    EXPECT_EQ(p.eval("log.join()"), "d:toggle");
    // show on an open dialog whose attribute holds text leaves it empty and queues nothing.
    EXPECT_EQ(p.eval("d.setAttribute('open', 'yes'); d.show(); d.getAttribute('open')"), "");
    turn(p);
    EXPECT_EQ(p.eval("log.join()"), "d:toggle");
}

TEST(Dialog, CloseAndTheOpenSetter) {
    Page p;
    ASSERT_TRUE(p.load(LOG));
    p.eval("var d = document.createElement('dialog'); watch(d, 'd'); d.setAttribute('open', '');");
    EXPECT_EQ(p.eval("d.open = false; [d.hasAttribute('open'), d.open].join()"), "false,false");
    turn(p);
    EXPECT_EQ(p.eval("log.join()"), "d:toggle");
    EXPECT_EQ(p.eval("log = []; d.showModal(); d.close('5'); [d.open, d.returnValue].join()"), "false,5");
    turn(p);
    EXPECT_EQ(p.eval("log.join()"), "d:toggle,d:toggle,d:close");
    // A closed dialog: close neither toggles nor fires close; the argument still sets the value.
    EXPECT_EQ(p.eval("log = []; d.close(); d.close(undefined); d.returnValue"), "undefined");
    turn(p);
    EXPECT_EQ(p.eval("log.length"), "0");
}

TEST(Dialog, ReturnValue) {
    Page p;
    ASSERT_TRUE(p.load("<dialog id=d open></dialog>"));
    EXPECT_EQ(p.eval("var d = document.getElementById('d'); JSON.stringify(d.returnValue)"), "\"\"");
    EXPECT_EQ(p.eval("d.close(5); d.returnValue"), "5");
    EXPECT_EQ(p.eval("d.close(); d.returnValue"), "5");
    EXPECT_EQ(
        p.eval("d.returnValue = ''; [JSON.stringify(d.returnValue), d.hasAttribute('data-tamrel-returnval')].join()"),
        "\"\",true");
    EXPECT_EQ(p.eval("try { d.returnValue = {toString() { throw 1; }}; 'no' } catch (e) { e + ':' + d.returnValue }"),
              "1:");
    // Not connected: showModal opens like show and throws nothing.
    EXPECT_EQ(p.eval("var x = document.createElement('dialog'); x.showModal(); x.open"), "true");
}

TEST(Details, OpeningClosesTheGroupInTreeOrder) {
    Page p;
    ASSERT_TRUE(p.load(std::string(LOG) +
                       "<details id=a name=A></details><details id=b name=A open></details>"
                       "<details id=c name=a open></details><details id=n></details>"
                       "<details id=e name=A><details id=f name=A open></details></details>"));
    p.eval("['a','b','c','n','e','f'].forEach(function (id) { watch(document.getElementById(id), id); });"
           "function st() { return ['a','b','c','n','e','f'].map(function (id) {"
           "  return document.getElementById(id).open ? 1 : 0; }).join(''); }");
    EXPECT_EQ(p.eval("document.getElementById('a').open = true; st()"), "101000");
    turn(p);
    EXPECT_EQ(p.eval("log.join()"), "b:toggle,f:toggle,a:toggle");
    // Without a name nothing else closes; setAttribute closes nothing and queues nothing.
    EXPECT_EQ(p.eval("log = []; document.getElementById('n').open = true; document.getElementById('e')"
                     ".setAttribute('open', ''); st()"),
              "101110");
    turn(p);
    EXPECT_EQ(p.eval("log.join()"), "n:toggle");
}

TEST(Details, OtherMembersAndOtherElements) {
    Page p;
    ASSERT_TRUE(p.load("<details id=d></details><div id=v></div>"));
    EXPECT_EQ(p.eval("var d = document.getElementById('d'), v = document.getElementById('v');"
                     "[typeof d.show, typeof d.returnValue, typeof v.open, 'open' in v].join()"),
              "undefined,undefined,undefined,false");
    EXPECT_EQ(p.eval("HTMLDialogElement.prototype.show.call(d); HTMLDialogElement.prototype.close.call(v, 'x');"
                     "[d.open, v.hasAttribute('data-tamrel-returnval')].join()"),
              "false,false");
}

}  // namespace

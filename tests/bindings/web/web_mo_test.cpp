// MutationObserver from script: the options, takeRecords, disconnect, the delivery order across
// observers in one microtask, and the records of innerHTML and the content setters.
#include "bindings/page_bed.h"

namespace {

// The page's script holds the shared tools. fmt turns a record into
// type:target:added/removed:attributeName:oldValue, naming a target without an id by its nodeName,
// so the text node reads #text. watch logs each callback run as name[records] and adds a '!' when
// the second argument or this is not the observer. The markup supplies the old values the tests
// expect: title t on a, the text x in p, and b as a sibling outside a.
const char* const PAGE =
    "<!doctype html><body><div id=a title=t><p id=p>x</p></div><div id=b></div>"
    "<script>var a = document.getElementById('a'), b = document.getElementById('b'),"
    " p = document.getElementById('p'), log = [];"
    "function fmt(r) { return r.type + ':' + (r.target.id || r.target.nodeName) + ':' + r.addedNodes.length + '/' +"
    " r.removedNodes.length + ':' + r.attributeName + ':' + r.oldValue; }"
    "function watch(name, t, o) { var m = new MutationObserver(function (rs, me) {"
    " log.push(name + '[' + rs.map(fmt).join(' ') + ']' + (me === m && this === m ? '' : '!')); });"
    " m.observe(t, o); return m; }</script></body>";

// Runs the change script, then (in a second script, after the microtask checkpoint) reads the log.
std::string after(page_bed::Page& p, const std::string& setup) {
    // log is a global of the page and is never cleared here, so a test that calls this twice on
    // one page resets it in its own script.
    p.eval(setup);
    return p.eval("log.join(' ')");
}

TEST(WebMo, OptionsSelectWhatIsReported) {
    const struct {
        const char* change;
        // An empty string means that the callback never ran: a run without records would still log
        // "m[]".
        const char* want;
    } cases[] = {
        {"watch('m', a, {childList: true}); a.appendChild(document.createElement('i'))", "m[childList:a:1/0:null:null]"},
        // Without subtree, neither an attribute of the target nor a change below it.
        {"watch('m', a, {childList: true}); a.title = 'u'; p.appendChild(document.createElement('i'))", ""},
        {"watch('m', a, {childList: true, subtree: true}); p.appendChild(document.createElement('i'))",
         "m[childList:p:1/0:null:null]"},
        {"watch('m', a, {attributes: true}); a.title = 'u'", "m[attributes:a:0/0:title:null]"},
        {"watch('m', a, {attributeOldValue: true}); a.title = 'u'; a.title = 'v'",
         "m[attributes:a:0/0:title:t attributes:a:0/0:title:u]"},
        {"watch('m', a, {attributeFilter: ['lang']}); a.title = 'u'; a.lang = 'de'", "m[attributes:a:0/0:lang:null]"},
        {"watch('m', p.firstChild, {characterData: true}); p.firstChild.data = 'y'",
         "m[characterData:#text:0/0:null:null]"},
        {"watch('m', a, {characterDataOldValue: true, subtree: true}); p.firstChild.data = 'y'",
         "m[characterData:#text:0/0:null:x]"},
        // Observing again replaces the options.
        {"var m = watch('m', a, {childList: true}); m.observe(a, {attributes: true});"
         " a.appendChild(document.createElement('i')); a.title = 'u'",
         "m[attributes:a:0/0:title:null]"},
    };
    // Each case gets its own page, because observers and changed attributes would carry over. The
    // attributeOldValue case, for example, expects t from the markup first and then u from its own
    // first change.
    for (const auto& c : cases) {
        page_bed::Page p;
        ASSERT_TRUE(p.load(PAGE));
        EXPECT_EQ(after(p, c.change), c.want) << c.change;
    }
}

TEST(WebMo, BadOptionsAndReceiversThrow) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    // An old-value or filter option switches on its kind of change only where that kind is left
    // out. With an explicit attributes: false the pair contradicts itself and throws, even for an
    // empty filter list. Options that are not an object, such as 5, fail just like missing ones.
    const struct {
        const char* call;
        const char* want;
    } cases[] = {
        {"new MutationObserver(function () {}).observe(a)", "observe needs one of childList, attributes"},
        {"new MutationObserver(function () {}).observe(a, 5)", "observe needs one of childList, attributes"},
        {"new MutationObserver(function () {}).observe({}, {childList: true})", "observe needs a node as its target"},
        {"new MutationObserver(function () {}).observe(a, {childList: true, attributes: false, attributeOldValue: true})",
         "attributeOldValue needs attributes"},
        {"new MutationObserver(function () {}).observe(a, {childList: true, attributes: false, attributeFilter: []})",
         "attributeFilter needs attributes"},
        {"new MutationObserver(5)", "the observer callback is not a function"},
        {"MutationObserver(function () {})", "MutationObserver must be called with new"},
        {"MutationObserver.prototype.observe.call({}, a, {childList: true})", "not a MutationObserver"},
    };
    // eval yields the value of the last statement run, so a call that does not throw gives 'none'
    // and fails the comparison. One page serves all the cases, since each call is expected to
    // throw before anything is observed.
    for (const auto& c : cases)
        EXPECT_EQ(p.eval(std::string("try { ") + c.call + "; 'none' } catch (e) { e.message }"), c.want) << c.call;
    // A throwing option getter ends observe with its exception.
    EXPECT_EQ(p.eval("try { new MutationObserver(function () {}).observe(a, {get childList() { throw 7; }}) }"
                     " catch (e) { e }"),
              "7");
}

TEST(WebMo, TakeRecordsAndDisconnect) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    // The global m lives on in the later scripts. The first takeRecords empties the queue, so the
    // second one returns a list of length 0.
    EXPECT_EQ(p.eval("var m = watch('m', a, {attributes: true}); a.title = 'u';"
                     " var r = m.takeRecords(); [r.length, r[0].attributeName, m.takeRecords().length].join()"),
              "1,title,0");
    EXPECT_EQ(p.eval("log.join(' ')"), "");  // taken records are not delivered again
    // disconnect does two things here: it drops the queued record of 'v', and it ends the
    // observation, so 'w' makes no record.
    EXPECT_EQ(after(p, "a.title = 'v'; m.disconnect(); a.title = 'w'"), "");
    // A disconnected observer can observe again.
    EXPECT_EQ(after(p, "m.observe(a, {attributes: true}); a.title = 'x'"), "m[attributes:a:0/0:title:null]");
}

TEST(WebMo, OneMicrotaskDeliversEveryObserverInCreationOrder) {
    page_bed::Page p;
    // Both steps use this page, so 'two' still watches b in the second step and reports before
    // 'late'. The throwing observer was created between them and leaves nothing in the log.
    ASSERT_TRUE(p.load(PAGE));
    // Observers are served by age, not by change: p changes first, yet 'two' comes before 'one'
    // because it was created first. Within 'one' the records keep the order of the changes.
    // 'promise' comes last because the delivery was queued by the first change, before the promise
    // callback.
    EXPECT_EQ(after(p, "watch('two', b, {attributes: true}); watch('one', a, {attributes: true, subtree: true});"
                       " watch('three', a, {attributes: true}); p.title = '1'; a.title = '2'; b.title = '3';"
                       " Promise.resolve().then(function () { log.push('promise'); }); log.push('sync')"),
              "sync two[attributes:b:0/0:title:null] one[attributes:p:0/0:title:null attributes:a:0/0:title:null]"
              " three[attributes:a:0/0:title:null] promise");
    // A callback that throws does not keep the later observers from their records.
    EXPECT_EQ(after(p, "log = []; new MutationObserver(function () { throw 1; }).observe(b, {attributes: true});"
                       " watch('late', b, {attributes: true}); b.title = '4'"),
              "two[attributes:b:0/0:title:null] late[attributes:b:0/0:title:null]");
}

TEST(WebMo, RecordsOfMarkupAndContentSetters) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    // b lies outside the observed subtree, so its markup leaves no record. Setting a.innerHTML
    // makes a single record for the whole exchange: two elements in, the old p out.
    EXPECT_EQ(after(p, "watch('m', a, {childList: true, subtree: true, characterData: true});"
                       " b.innerHTML = '<i></i>'; a.innerHTML = '<b></b><u></u>'"),
              "m[childList:a:2/1:null:null]");
    // Each step works on the tree the last one left. Here the new text replaces the elements b and
    // u, hence 1/2.
    EXPECT_EQ(after(p, "log = []; a.textContent = 'z'"), "m[childList:a:1/2:null:null]");
    EXPECT_EQ(after(p, "log = []; a.firstChild.nodeValue = 'q'"), "m[characterData:#text:0/0:null:null]");
    // An empty string creates no text node, so the record has a removal only.
    EXPECT_EQ(after(p, "log = []; a.textContent = ''"), "m[childList:a:0/1:null:null]");
}

// A removed node goes on reporting to the observers of its former ancestors until they are next
// served; the DOM Standard calls these transient registered observers. Without them the third
// record, made when p is already out of the tree, would be lost.
TEST(WebMo, ChangesInsideARemovedSubtreeAreStillReported) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    // Changed, then removed in the same script: the change happened inside the observed subtree.
    EXPECT_EQ(after(p, "watch('m', a, {attributes: true, childList: true, subtree: true});"
                       " p.title = 'u'; a.removeChild(p); p.title = 'v'"),
              "m[attributes:p:0/0:title:null childList:a:0/1:null:null attributes:p:0/0:title:null]");
    // After the delivery the removed node is no longer watched.
    EXPECT_EQ(after(p, "log = []; p.title = 'w'"), "");
}

TEST(WebMo, RecordsHaveNoEnumerableKeys) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    // join() writes null as nothing, so the empty places in the expected text are
    // attributeNamespace and previousSibling. The callback can be empty because takeRecords
    // fetches the record before any delivery.
    EXPECT_EQ(p.eval("var m = new MutationObserver(function () {}); m.observe(a, {attributes: true}); a.title = 'u';"
                     " var r = m.takeRecords()[0]; [Object.keys(r).length, r.attributeNamespace, r.previousSibling,"
                     " Object.prototype.toString.call(m), r instanceof MutationRecord].join()"),
              "0,,,[object MutationObserver],true");
    // The name MutationRecord exists for instanceof only; script cannot make a record itself.
    EXPECT_EQ(p.eval("try { new MutationRecord(); 'made' } catch (e) { e.message }"), "Illegal constructor");
}

}  // namespace

namespace {

// A script that changes a node without end between two deliveries: the queue stops at its bound
// and the callback gets the bound's worth, oldest first.
TEST(WebMo, QueuedRecordsAreBounded) {
    page_bed::Page p;
    ASSERT_TRUE(p.load(PAGE));
    // Record 0 has the old value t, and record k has k - 1. Of 100005 records the first 100000 are
    // kept, so the last one is record 99999 with the old value 99998; the five newest are dropped.
    EXPECT_EQ(after(p, "new MutationObserver(function (rs) { log.push(rs.length, rs[0].oldValue, rs[rs.length - 1].oldValue); })"
                       ".observe(a, {attributeOldValue: true}); for (var i = 0; i < 100005; i++) a.title = i"),
              "100000 t 99998");
}

}  // namespace

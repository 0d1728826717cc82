// Live ranges, StaticRange and the Selection in a page run by the script machine: boundary points
// following every kind of tree change, the contents operations with their mutation records, the
// point order on a very deep tree, dropped ranges costing later changes nothing, and the
// selection's basics.
#include "bindings/events/ranges.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "bindings/page_bed.h"
#include "foundation/gc.h"

namespace {

using page_bed::Page;

// The markup has no white space between the elements, so offsets in the body can be counted: a is
// child 0, b is 1, c is 2 and the script is 3. The script leaves t (hello) and u (world) as
// globals, along with at, which makes a live range, and pt, which prints one as
// "node,offset-node,offset". pt falls back to the node name for nodes it has no short name for,
// such as #text or #document.
const char* const DOC =
    "<body><p id=a>hello</p><p id=b>world</p><div id=c><i>x</i><b>yz</b></div>"
    "<script>var a = document.getElementById('a'), b = document.getElementById('b'),"
    " c = document.getElementById('c'), t = a.firstChild, u = b.firstChild;"
    "function pt(r) { function n(x) { return x === t ? 't' : x === u ? 'u' : x === a ? 'a' : x === b ? 'b' :"
    "  x === c ? 'c' : x === document.body ? 'body' : x && x.nodeName; }"
    "  return n(r.startContainer) + ',' + r.startOffset + '-' + n(r.endContainer) + ',' + r.endOffset; }"
    "function at(s, so, e, eo) { var r = document.createRange(); r.setStart(s, so); r.setEnd(e, eo); return r; }"
    "</script>";

// When records are asked for, the expected text also holds a colon and the list of mutation
// records after the script's own answer.
struct Case {
    const char* script;
    const char* expected;
};

// Each case on a fresh load of the document, in one page.
void run_cases(const char* doc, const Case* cases, size_t n, bool records = false) {
    Page p;
    for (size_t i = 0; i < n; i++) {
        // Loading again brings back the tree and the globals, so a case may take the document
        // apart without affecting the next. A failed load ends the whole run, since the later
        // cases would work on the wrong tree.
        ASSERT_TRUE(p.load(doc));
        // Recording is switched on only after the load and its list is emptied, so that what is
        // counted comes from the case's script and not from building the page.
        if (records) {
            domjs::host_mut_on(p.host(), 0);
            ASSERT_EQ(domjs::host_mut_clear(p.host()), STATUS_OK);
        }
        std::string got = p.eval(cases[i].script);
        if (records) {
            // Each record as its type's letter, the target's node kind and the added and removed counts.
            got += ':';
            gc::GcVec* v = domjs::host_mut_records(p.host());
            for (uint64_t k = 0; k < gc::vec_len(v); k++) {
                const domjs::MutRec* m = gc::vec_get_ref<domjs::MutRec>(v, k);
                // For example, "c201 " is a child list change on a node of kind 2 with nothing
                // added and one node removed, and "d300 " is a text change on a node of kind 3. In
                // the cases below kind 2 is an element, 3 a text and 6 a fragment.
                got += m->type == domjs::MUT_CHILD_LIST ? 'c' : m->type == domjs::MUT_CHARACTER_DATA ? 'd' : 'a';
                got += std::to_string(m->target->kind) + std::to_string(gc::vec_len(m->added)) +
                       std::to_string(gc::vec_len(m->removed)) + ' ';
            }
            // Recording is switched off before the next load, so building the next document adds
            // no records.
            domjs::host_mut_off(p.host());
        }
        EXPECT_EQ(got, cases[i].expected) << cases[i].script;
    }
}

TEST(Ranges, PointsFollowEveryTreeChange) {
    // Two cases traced. With a range from 1 to 4 in hello, deleteData(0, 2) puts the start, which
    // lies in the cut, at 0 and moves the end to 4 - 2 = 2. With a range from t to u, removing a
    // puts the start at the place a had in the body, offset 0, and leaves the end in u alone. The
    // StaticRange case shows that its offsets are neither checked against the text nor moved: 99
    // stays, and -3 becomes 4294967293 as an unsigned 32-bit number.
    static const Case CASES[] = {
        // removal of an ancestor, of a child before the offset, of the child at the offset
        {"var r = at(t, 2, u, 3); a.remove(); pt(r)", "body,0-u,3"},
        {"var r = at(document.body, 2, document.body, 3); a.remove(); pt(r)", "body,1-body,2"},
        {"var r = at(document.body, 1, document.body, 1); b.remove(); pt(r)", "body,1-body,1"},
        // insertion before, at and after a point; a fragment counts its children
        {"var r = at(document.body, 1, document.body, 2); document.body.insertBefore(document.createElement('q'), a);"
         " pt(r)",
         "body,2-body,3"},
        {"var r = at(document.body, 1, document.body, 1); document.body.insertBefore(document.createElement('q'), b);"
         " pt(r)",
         "body,1-body,1"},
        {"var r = at(document.body, 0, document.body, 2); var f = document.createDocumentFragment();"
         " f.append('1', '2', '3'); document.body.prepend(f); pt(r)",
         "body,0-body,5"},
        // a moved node leaves its points at its old place
        {"var r = at(t, 1, t, 3); b.appendChild(a); pt(r)", "body,0-body,0"},
        {"var r = at(document.body, 0, a, 1); c.replaceChild(a, c.firstChild); pt(r)", "body,0-body,0"},
        // character data: deleteData around a point, insertData before one, the data setter
        {"var r = at(t, 1, t, 4); t.deleteData(0, 2); pt(r)", "t,0-t,2"},
        {"var r = at(t, 1, t, 4); t.insertData(2, 'XY'); pt(r)", "t,1-t,6"},
        {"var r = at(t, 1, t, 4); t.replaceData(3, 2, 'Q'); pt(r)", "t,1-t,3"},
        {"var r = at(t, 2, t, 5); t.data = 'ab'; pt(r)", "t,0-t,0"},
        {"var r = at(t, 2, t, 5); t.nodeValue = 'abcdefgh'; pt(r)", "t,0-t,0"},
        // content setters take the old children's points out
        {"var r = at(t, 2, t, 5); a.textContent = 'new'; pt(r)", "a,0-a,0"},
        {"var r = at(t, 2, u, 1); a.innerHTML = '<b>n</b>'; pt(r)", "a,0-u,1"},
        {"var r = at(t, 2, u, 1); a.outerHTML = '<i>o</i>'; pt(r)", "body,0-u,1"},
        // splitText moves the points after the cut into the new node
        {"var r = at(t, 1, t, 4); var n = t.splitText(2); (r.endContainer === n) + ':' + pt(r)", "true:t,1-#text,2"},
        {"var r = at(a, 1, a, 1); t.splitText(2); pt(r)", "a,2-a,2"},
        // normalize moves the merged nodes' points into the first one
        {"a.appendChild(document.createTextNode('XYZ')); var r = at(a.lastChild, 1, a, 2); a.normalize();"
         " pt(r) + ':' + a.childNodes.length",
         "t,6-a,1:1"},
        {"a.prepend(document.createTextNode('')); var r = at(a, 1, a, 2); a.normalize(); pt(r)", "a,0-a,1"},
        // StaticRange keeps its points through everything
        {"var s = new StaticRange({startContainer: t, startOffset: 99, endContainer: t, endOffset: -3});"
         " t.data = ''; s.startOffset + ',' + s.endOffset",
         "99,4294967293"},
    };
    // No records are asked for here, so the expected texts are the scripts' answers alone.
    run_cases(DOC, CASES, sizeof CASES / sizeof CASES[0]);
}

// These cases pin the order and form of the argument checks as well as the results. The scripts
// catch their own errors and answer the name, the constructor or the message, depending on what
// the case is about.
TEST(Ranges, InterfaceChecksAndConversions) {
    // The first argument of compareBoundaryPoints becomes a 16-bit number: 1.7 counts as 1, which
    // compares r's end with the start of s and gives 0 as both are at 2, and 65536 wraps to 0,
    // which compares the two starts and gives -1. The value 4 is refused. Setting the start in a
    // node outside the tree takes the end along, since both points of a range must lie in one
    // tree. An offset of -1 becomes a huge unsigned number and fails as past the end.
    static const Case CASES[] = {
        {"var r = new Range(); pt(r) + ':' + r.collapsed", "#document,0-#document,0:true"},
        {"var r = at(t, 2.9, t, 5); r.startOffset", "2"},
        {"try { at(t, 6, t, 6); 'no' } catch (e) { e.name }", "IndexSizeError"},
        {"try { at(t, -1, t, 1); 'no' } catch (e) { e.name }", "IndexSizeError"},
        {"try { document.createRange().setStart(document.implementation.createDocumentType('html', '', ''), 0); 'no' } catch (e) { e.name }",
         "InvalidNodeTypeError"},
        {"try { document.createRange().setStart(5, 0); 'no' } catch (e) { e.message }",
         "this is not a DOM node (fn 0000040809)"},
        {"try { document.createRange().setStart(t); 'no' } catch (e) { e.constructor.name }", "TypeError"},
        {"var r = at(t, 1, t, 2); r.setStart(document.createElement('x'), 0); pt(r)", "X,0-X,0"},
        {"var r = at(t, 1, t, 4); r.collapse(); var s = at(t, 1, t, 4); s.collapse(1); pt(r) + '/' + pt(s)",
         "t,4-t,4/t,1-t,1"},
        {"var r = at(t, 1, t, 2), s = at(t, 2, t, 4); [r.compareBoundaryPoints(1.7, s),"
         " r.compareBoundaryPoints(65536, s), r.compareBoundaryPoints(Range.END_TO_START, s)].join()",
         "0,-1,-1"},
        {"try { at(t,0,t,0).compareBoundaryPoints(4, at(t,0,t,0)); 'no' } catch (e) { e.name }", "NotSupportedError"},
        {"var d = document.implementation.createHTMLDocument(''); var r = at(t, 0, t, 1);"
         " r.isPointInRange(d.body, 0) + ':' + (function () { try { r.comparePoint(d.body, 0) } catch (e) {"
         " return e.name } })()",
         "false:WrongDocumentError"},
        {"var r = at(t, 1, u, 1); [r.comparePoint(t, 0), r.comparePoint(t, 3), r.comparePoint(u, 4),"
         " r.intersectsNode(a), r.intersectsNode(c)].join()",
         "-1,0,1,true,false"},
        {"var r = at(t, 1, u, 1); r.commonAncestorContainer === document.body", "true"},
        {"Range.prototype.START_TO_END + ':' + Range.END_TO_START + ':' +"
         " ('commonAncestorContainer' in StaticRange.prototype)",
         "1:3:false"},
        {"var r = at(t, 1, t, 3); r.detach(); r.toString()", "el"},
        {"var s = new StaticRange({startContainer: t, startOffset: 1, endContainer: t, endOffset: 2});"
         " var r = Range.prototype.cloneRange.call(s); t.data = 'q'; pt(r)",
         "t,0-t,0"},
        {"try { Range(); 'no' } catch (e) { e.constructor.name }", "TypeError"},
        {"try { new AbstractRange(); 'no' } catch (e) { e.message }", "Illegal constructor"},
        {"Object.prototype.toString.call(new Range())", "[object Range]"},
        // The prelude keeps what the natives leave: markup parsed through a range.
        {"var r = document.createRange(); typeof r.createContextualFragment + ':' + r.getClientRects().length", "function:0"},
    };
    run_cases(DOC, CASES, sizeof CASES / sizeof CASES[0]);
}

// The fragments, the remaining tree, the range afterwards and the records are checked together,
// because an operation can leave the right tree and still report its changes wrongly or in another
// order.
TEST(Ranges, ContentsOperationsRecordTheirChanges) {
    // insertNode at offset 2 of hello adds a second text node (c210), cuts the first one (d300)
    // and inserts x (c210); the collapsed range then grows to end after x. In surroundContents the
    // span first gets its old child (c210), the text el is taken out (d300), the span is emptied
    // (c201), the text is split and the span inserted (c210 d300 c210), and the fragment's text
    // moves into the span (c601 c210). Cases that change nothing end in a bare colon.
    static const Case CASES[] = {
        {"var r = at(t, 2, t, 4); var f = r.extractContents(); f.textContent + ':' + t.data + ':' + pt(r) ",
         "ll:heo:t,2-t,2:d300 "},
        {"var r = at(t, 1, u, 2); var f = r.cloneContents();"
         " [f.childNodes.length, f.firstChild.nodeName, f.firstChild.textContent, f.lastChild.textContent,"
         " t.data,].join()",
         "2,P,ello,wo,hello:"},
        {"var r = at(t, 1, u, 2); var f = r.extractContents();"
         " [f.childNodes.length, f.firstChild.outerHTML, f.lastChild.outerHTML, a.outerHTML, b.outerHTML, pt(r),"
         "].join()",
         "2,<p id=\"a\">ello</p>,<p id=\"b\">wo</p>,<p id=\"a\">h</p>,<p id=\"b\">rld</p>,body,1-body,1:"
         "d300 d300 "},
        {"var r = at(document.body, 0, c, 1); r.deleteContents(); document.body.children.length + ':' +"
         " c.innerHTML + ':' + pt(r) ",
         "2:<b>yz</b>:body,0-body,0:c201 c201 c201 "},
        {"var r = at(t, 2, t, 2); var x = document.createElement('x'); r.insertNode(x);"
         " a.innerHTML + ':' + pt(r) ",
         "he<x></x>llo:t,2-a,2:c210 d300 c210 "},
        {"var r = at(t, 1, t, 4); var s = at(t, 4, t, 5); r.insertNode(document.createElement('x'));"
         " pt(s).replace(/#text/g, 'n')",
         "n,3-n,4:c210 d300 c210 "},
        {"var r = at(c, 0, c, 1); var x = c.firstChild; r.insertNode(x); c.innerHTML", "<i>x</i><b>yz</b>:c201 c210 "},
        {"try { at(t, 1, t, 1).insertNode(a); 'no' } catch (e) { e.name + ':' + a.innerHTML }",
         "HierarchyRequestError:hello:"},
        {"var p = document.createElement('span'); p.innerHTML = '<q>old</q>'; var r = at(t, 1, t, 3);"
         " var back = r.surroundContents(p); [back === p, a.innerHTML, pt(r)].join()",
         "true,h<span>el</span>lo,a,1-a,2:c210 d300 c201 c210 d300 c210 c601 c210 "},
        {"try { at(t, 1, u, 1).surroundContents(document.createElement('q')); 'no' } catch (e) { e.name }",
         "InvalidStateError:"},
        {"var r = at(t, 1, t, 1); r.deleteContents(); r.cloneContents().childNodes.length + ':' + t.data", "0:hello:"},
        {"var r = at(t, 2, u, 3); r.toString()", "llowor:"},
        {"var k = document.createComment('comment'); document.body.appendChild(k); at(k, 1, k, 4).toString()", ":c210 "},
    };
    // The last argument switches the recording on for every case of the table.
    run_cases(DOC, CASES, sizeof CASES / sizeof CASES[0], true);
}

// The tree is about a hundred thousand levels deep, so work that climbs to the root for each node,
// or recurses once per level, would show up here as a timeout or an exhausted stack.
TEST(Ranges, DeepTreeComparesInBoundedTime) {
    Page p;
    ASSERT_TRUE(p.load(DOC));
    // l1 and l2 are siblings at the bottom of a chain of 99990 elements, and m is the second child
    // of top, so a range from l1 to m has one side at full depth and the other near the root. The
    // result is asserted because everything below uses these globals.
    ASSERT_EQ(p.eval("var top = document.createElement('div'), n = top, leaves = [];"
                     "for (var i = 0; i < 99990; i++) { var k = document.createElement('i'); n.appendChild(k); n = k; }"
                     "var l1 = n.appendChild(document.createElement('b')), l2 = n.appendChild(document.createElement('b'));"
                     "var m = top.appendChild(document.createElement('u')); 'ok'"),
              "ok");
    // The clock starts after the tree is built, so only the comparisons and the contents
    // operations count against the limit.
    const auto t0 = std::chrono::steady_clock::now();
    // The range lies between two children of n, so the point before l2 is inside it, m comes after
    // it and the start of top before it. The loop makes 150 such checks, enough for a slow
    // comparison to be felt in the time.
    EXPECT_EQ(p.eval("var r = at(l1, 0, l2, 0), out = [];"
                     "for (var j = 0; j < 50; j++) out.push(r.comparePoint(m, 0), r.comparePoint(top, 0),"
                     " r.isPointInRange(n, 1));"
                     "out.slice(0, 3).join() + ':' + (r.commonAncestorContainer === n)"),
              "1,-1,true:true");
    // The contents operations walk the two chains, not every node against the points.
    EXPECT_EQ(p.eval("l1.appendChild(document.createTextNode('deep')); m.appendChild(document.createTextNode('top'));"
                     "var r2 = at(l1.firstChild, 1, m.firstChild, 2);"
                     "var s = r2.toString(), c = r2.cloneContents(), depth = 0;"
                     "for (var k = c.firstChild; k; k = k.firstChild) depth++;"
                     "r2.deleteContents(); [s, depth, l1.textContent, l2.parentNode === null, m.textContent,"
                     " r2.collapsed].join()"),
              "eepto,99992,d,true,p,true");
    // The time covers both scripts above. In the second one the cloned chain has a depth of 99992:
    // the 99990 elements, the b and its text. The removal keeps d and p, the parts outside the
    // range, and takes l2 out as it lies wholly inside.
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(secs, 5.0);
}

TEST(Ranges, DroppedRangesCostLaterChangesNothing) {
    Page p;
    ASSERT_TRUE(p.load(DOC));
    // The loop drops each range right after setting its start, so only keep is still reachable
    // from the script. Without a cleanup every later text change would have to look at all 100000.
    ASSERT_EQ(p.eval("var keep = at(t, 1, t, 3);"
                     "for (var i = 0; i < 100000; i++) document.createRange().setStart(t, 2); 'ok'"),
              "ok");
    // The dropped ranges are only garbage until a collection finds them, so it is forced here and
    // not left to chance.
    gc::collect();
    // The next change cleans the list: only the range still held remains.
    EXPECT_EQ(p.eval("t.insertData(0, 'ab'); pt(keep)"), "t,3-t,5");
    // The length is read after the insertion on purpose, since that change does the cleaning. The
    // bound is an upper limit and does not demand that keep is the only entry.
    EXPECT_LE(domjs::range_list_len(p.host()), 2u);
    // A range still held keeps following the tree after the collection.
    gc::collect();
    // The text is now abhello and keep runs from 3 to 5. Deleting the first four characters puts
    // the start, which lies in the cut, at 0 and the end at 5 - 4 = 1, so a second collection has
    // not cut keep off from the changes.
    EXPECT_EQ(p.eval("t.deleteData(0, 4); pt(keep)"), "t,0-t,1");
}

// Each case starts from a newly loaded document, and the first one pins what that means for the
// selection: no range, type None and a null anchor, which the join shows as empty text.
TEST(Selection, Basics) {
    // Anchor and focus keep the order they were given in, while the range is always start before
    // end: from 4 to 1 the selection is backward and its range runs from 1 to 4, which is ell.
    // There is at most one range, so a second addRange is ignored, and getRangeAt hands back the
    // very object that was added. removeRange goes by identity, so a different range with equal
    // points is a NotFoundError. containsNode counts a partly covered node only when its second
    // argument is true.
    static const Case CASES[] = {
        {"var s = getSelection(); [s === document.getSelection(), s.rangeCount, s.type, s.direction, s.isCollapsed,"
         " s.anchorNode, String(s)].join()",
         "true,0,None,none,true,,"},
        {"var s = getSelection(); s.collapse(t, 2); [s.type, s.direction, s.anchorOffset, s.focusOffset].join()",
         "Caret,forward,2,2"},
        {"var s = getSelection(); try { s.collapse(t, 6) } catch (e) { e.message + ':' + s.rangeCount }",
         "the offset is past the end of the:0"},
        {"var s = getSelection(); s.setBaseAndExtent(t, 4, t, 1); var r = s.getRangeAt(0);"
         " [s.direction, s.anchorOffset, s.focusOffset, r.startOffset, r.endOffset, s.toString()].join()",
         "backward,4,1,1,4,ell"},
        {"var s = getSelection(); s.collapse(t, 1); var r = s.getRangeAt(0); [r === s.getRangeAt(0),"
         " (function () { try { s.getRangeAt(1) } catch (e) { return e.name } })()].join()",
         "true,IndexSizeError"},
        {"var s = getSelection(), r = at(t, 1, u, 2); s.addRange(r); s.addRange(at(t, 0, t, 1));"
         " [s.getRangeAt(0) === r, s.toString()].join()",
         "true,ellowo"},
        {"var s = getSelection(); s.collapse(t, 1); try { s.removeRange(at(t, 1, t, 1)) } catch (e) {"
         " var m = e.name } s.removeRange(s.getRangeAt(0)); m + ':' + s.rangeCount",
         "NotFoundError:0"},
        {"var s = getSelection(); s.setBaseAndExtent(document.body, 1, document.body, 2);"
         " document.body.insertBefore(document.createElement('q'), a); [s.anchorOffset, s.focusOffset,"
         " s.direction].join()",
         "2,3,forward"},
        {"var s = getSelection(); s.setBaseAndExtent(t, 1, u, 2); [s.containsNode(b.previousSibling),"
         " s.containsNode(a), s.containsNode(a, true), s.containsNode(document), s.containsNode(5)].join()",
         "false,false,true,false,false"},
        {"var s = getSelection(); try { s.extend(5, 'x') } catch (e) { e.message }",
         "there is no range in the selection"},
        {"var s = getSelection(); s.selectAllChildren(c); [s.anchorNode === c, s.anchorOffset, s.focusOffset].join()",
         "true,0,2"},
        {"var s = getSelection(); s.selectAllChildren(t); s.focusOffset + ':' +"
         " document.implementation.createHTMLDocument('').getSelection()",
         "0:null"},
        {"var s = getSelection(); s.setBaseAndExtent(t, 1, t, 3); s.deleteFromDocument(); t.data + ':' +"
         " s.isCollapsed",
         "hlo:true"},
        // Points of two trees (a shadow root's and the document's) collapse at the anchor.
        {"var sr = c.attachShadow({mode: 'open'}); var s = getSelection(); s.setBaseAndExtent(a, 0, sr, 0);"
         " [s.anchorNode === a, s.focusNode === a, s.direction].join()",
         "true,true,forward"},
        {"try { new Selection() } catch (e) { var m = e.message } try { Selection.prototype.toString.call({}) }"
         " catch (e) { m += ':' + e.message } m",
         "Illegal constructor:this is not a Selection"},
    };
    // The selection cases run without records, so the expected texts have no colon and list at the
    // end.
    run_cases(DOC, CASES, sizeof CASES / sizeof CASES[0]);
}

}  // namespace

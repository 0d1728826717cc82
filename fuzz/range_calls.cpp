// Runs random sequences of Range and Selection calls from script over a small document: each
// three bytes pick a call and two nodes and an offset from a pool (the document, its elements,
// texts, a comment, a fragment and the ranges the calls create). Every call may throw; afterwards
// every range's boundary points must lie inside their nodes, start before end, and the tree must
// still be a tree (checked from script: parent and sibling links agree).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "script_page.h"

namespace {

const char* const OPS[] = {
    "r.setStart(a, o)", "r.setEnd(a, o)", "r.setStartBefore(a)", "r.setStartAfter(a)", "r.setEndBefore(a)",
    "r.setEndAfter(a)", "r.selectNode(a)", "r.selectNodeContents(a)", "r.collapse(o & 1)",
    "R.push(r.cloneRange())", "R.push(document.createRange())", "r.compareBoundaryPoints(o & 3, s)",
    "r.comparePoint(a, o)", "r.isPointInRange(a, o)", "r.intersectsNode(a)", "r.deleteContents()",
    "N.push(r.extractContents())", "N.push(r.cloneContents())", "r.insertNode(a)", "r.surroundContents(a)",
    "r.toString()", "r.detach()", "N.push(r.commonAncestorContainer)", "N.push(r.startContainer)",
    "a.appendChild(b)", "a.insertBefore(b, a.firstChild)", "a.remove()", "a.data = 'abcdef'",
    "a.splitText(o)", "a.deleteData(o, 2)", "a.insertData(o, 'zz')", "a.replaceData(1, o, 'y')", "a.normalize()",
    "a.textContent = 'q'", "a.innerHTML = '<b>1</b>2<i>3</i>'", "N.push(document.createTextNode('tt'))",
    "N.push(document.createElement('span'))", "N.push(document.createComment('cc'))",
    "N.push(document.createDocumentFragment())", "S.addRange(r)", "S.removeRange(r)", "S.removeAllRanges()",
    "S.collapse(a, o)", "S.extend(a, o)", "S.setBaseAndExtent(a, o, b, o >> 1)", "S.selectAllChildren(a)",
    "S.collapseToStart()", "S.collapseToEnd()", "S.deleteFromDocument()", "S.containsNode(a, o & 1)",
    "S.toString()", "R.push(S.getRangeAt(o % 2))", "S.empty()", "S.modify && S.modify('move', 'forward', 'character')",
    "N.push(S.anchorNode)", "N.push(S.focusNode)", "document.getSelection().rangeCount",
    "r.getBoundingClientRect()", "r.getClientRects().length", "N.push(r.createContextualFragment('<p>f</p>x'))",
    "new Range().selectNode(a)", "N.push(new StaticRange({startContainer: a, startOffset: o, endContainer: b, endOffset: 0}))",
};
constexpr uint32_t NOPS = sizeof(OPS) / sizeof(OPS[0]);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 3000) return 0;
    script_page::Bed& b = script_page::bed();
    if (!script_page::load(b, "<!doctype html><body><div id=a><p>xy</p><p>yz<b>zw</b></p></div><span>s</span>"
                              "<!--c--><textarea>ta</textarea><input value=iv></body>"))
        return 0;
    std::string s =
        "var N = [document, document.documentElement, document.body, document.getElementById('a'), "
        "document.querySelector('p'), document.querySelector('b'), document.querySelector('p').firstChild, "
        "document.body.childNodes[2], document.createTextNode('t'), document.createDocumentFragment(), "
        "document.querySelector('textarea'), document.querySelector('input')];\n"
        "var R = [document.createRange(), new Range()], S = getSelection();\n";
    for (size_t i = 0; i + 2 < size; i += 3) {
        const uint32_t op = data[i] % NOPS;
        s += "try { var a = N[" + std::to_string(data[i + 1] % 16) + " % N.length], b = N[" +
             std::to_string(data[i + 2] % 16) + " % N.length], r = R[" + std::to_string(data[i + 1] >> 4) +
             " % R.length], s = R[" + std::to_string(data[i + 2] >> 4) + " % R.length], o = " +
             std::to_string(data[i + 2] % 9) + "; " + OPS[op] + "; } catch (e) {}\n";
    }
    (void)script_page::run(b, s);
    // Every live range still holds its points inside their nodes, start not after end, and the
    // tree's links agree; a broken one is answered as the script's value.
    const std::string check = script_page::run(b,
                     "var len = function (n) { return n.nodeType == 1 || n.nodeType == 9 || n.nodeType == 11 ?"
                     " n.childNodes.length : n.nodeType == 10 ? 0 : n.length; };"
                     "var bad = '';"
                     "for (var r of R) { if (r.startOffset > len(r.startContainer) || r.endOffset > len(r.endContainer))"
                     " bad = 'offset'; else if (r.compareBoundaryPoints(Range.END_TO_START, r) > 0) bad = 'order'; }"
                     "var w = document.createTreeWalker(document, 0xFFFFFFFF), k = 0;"
                     "for (var x = w.currentNode; x && k < 100000; x = w.nextNode(), k++) {"
                     " for (var c = x.firstChild, p = null; c; p = c, c = c.nextSibling)"
                     "  if (c.parentNode !== x || c.previousSibling !== p) bad = 'links'; }"
                     "bad || 'ok'");
    // The check runs under a fresh budget; only its own verdict counts (a budget stop is no fault).
    if (check.find("EVAL offset") != std::string::npos || check.find("EVAL order") != std::string::npos ||
        check.find("EVAL links") != std::string::npos)
        abort();
    return 0;
}

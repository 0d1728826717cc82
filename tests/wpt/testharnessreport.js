/* The wpt runner's report (served as /resources/testharnessreport.js). Once the harness completes,
 * it writes every subtest's status, name and message into the page, one line a block, for the
 * runner to read back from the page's text (tests/wpt/wpt.h):
 *   wptr-begin
 *   wptr-test STATUS NAME MESSAGE
 *   wptr-end HARNESS-STATUS MESSAGE COUNT
 * A field holds no white space, since the page's text collapses it: a UTF-16 code unit 0x21..0x7E
 * other than "%" stands for itself, any other is %XX (below 0x100) or %uXXXX; "-" is the empty
 * string and a lone "-" is written %2D. Without the end line the page has no result. */
(function () {
    "use strict";
    if (typeof add_completion_callback !== "function") return;

    var SUBTEST = ["PASS", "FAIL", "TIMEOUT", "NOTRUN", "PRECONDITION_FAILED"];
    var HARNESS = ["OK", "ERROR", "TIMEOUT", "PRECONDITION_FAILED"];
    var XHTML = "http://www.w3.org/1999/xhtml";
    var DIGITS = "0123456789ABCDEF";

    function hex(n, width) {
        var s = "";
        for (var i = 0; i < width; i++) {
            s = DIGITS.charAt(n & 15) + s;
            n = n >> 4;
        }
        return s;
    }

    function field(value) {
        var s = value === undefined || value === null ? "" : String(value);
        if (s === "") return "-";
        if (s === "-") return "%2D";
        var out = "";
        for (var i = 0; i < s.length; i++) {
            var c = s.charCodeAt(i);
            if (c > 0x20 && c < 0x7F && c !== 0x25) out += s.charAt(i);
            else if (c < 0x100) out += "%" + hex(c, 2);
            else out += "%u" + hex(c, 4);
        }
        return out;
    }

    function status_name(names, n) {
        return names[n] !== undefined ? names[n] : "STATUS" + n;
    }

    function line(parent, text) {
        var d = document.createElementNS(XHTML, "div");
        d.setAttribute("style", "display: block !important");
        d.textContent = text;
        parent.appendChild(d);
    }

    add_completion_callback(function (tests, harness_status) {
        var box = document.createElementNS(XHTML, "div");
        box.setAttribute("id", "wptr-results");
        box.setAttribute("style", "display: block !important");
        line(box, "wptr-begin");
        for (var i = 0; i < tests.length; i++) {
            var t = tests[i];
            line(box, "wptr-test " + status_name(SUBTEST, t.status) + " " + field(t.name) + " " + field(t.message));
        }
        line(box, "wptr-end " + status_name(HARNESS, harness_status.status) + " " +
             field(harness_status.message) + " " + tests.length);
        (document.body || document.documentElement || document).appendChild(box);
    });
})();

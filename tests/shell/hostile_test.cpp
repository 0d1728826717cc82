// Hostile pages in the batch render: each ends in bounded time and memory with a usable page, the
// page's own later script still running and the text output written. One runner, a table of pages.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Selects the smaller sizes below, the matching expected texts and a longer time limit, and turns
// the memory check off.
constexpr bool kAsan = true;
#else
constexpr bool kAsan = false;
#endif

// Sizes shrink under the sanitizers, whose shadow memory and slower code would turn the Release
// bounds into minutes; the deep tree stays deep enough for any per-level native recursion to fail.
const long kDeep = kAsan ? 100000 : 1000000;
// The expected text of the attribute case repeats both numbers as literals, so a change here has
// to be made there too.
const long kAttrs = kAsan ? 20000 : 100000;
// The nesting case builds three trees of this depth: floats only, inline blocks only, and a
// rotation through eight styles.
const long kNest = kAsan ? 30000 : 60000;  // past the depth at which nested layout calls ran out of stack
// The expected length is ten times this, 20000000 or 4000000, and stands as a literal in the case.
const long kMarkupTens = kAsan ? 400000 : 2000000;  // innerHTML of ten bytes times this
// Keep this a multiple of 1000: the first listener case spreads it over 1000 targets and compares
// the calls with the whole number. 1000000 gives 1000 functions on each target; 1500 would give
// one function and 1000 calls, and the comparison would fail.
const long kListeners = kAsan ? 100000 : 1000000;
// Each level has a capturing and a bubbling listener and 20 events are sent, so 10000 * 2 * 20 =
// 400000 calls are expected. The composed path is longer than this number because it also holds
// the root div and the nodes above it.
const long kDeepDispatch = 10000;
// The expected sum does not depend on this depth: the deep start lies before the paragraph, so
// each of 1000 rounds adds -1 - 1, which makes -2000.
const long kDeepRange = kAsan ? 30000 : 100000;
// The expected text repeats this number as a literal. The starts are spread over 100 text nodes
// and offsets 0 to 7, while the ends share one point after the last child.
const long kLiveRanges = kAsan ? 2000 : 10000;
// The steps rotate through inserting a character, deleting one, and moving the last child to the
// front, so both text offsets and child offsets of the live ranges have to be adjusted.
const long kMutations = kAsan ? 20000 : 100000;
// Keep this a multiple of ten: the page repeats a ten-byte string a tenth as often and expects
// exactly this length back.
const long kWriteBytes = kAsan ? 2000000 : 10000000;

// One page and its limits. The strings that depend on the sizes are built at run time, but expect
// is a plain pointer and has to be a literal, which is why some cases choose between two of them
// with kAsan.
struct Case {
    // Becomes part of the test's name, so it has to be unique and may hold only letters, digits
    // and underscores.
    const char* name;
    // It is pasted into the HTML unescaped, so a closing script tag inside it would end the script
    // early. An exception it does not catch shows up in the text as THREW and the error's name.
    std::string script;      // runs in the page's first script, inside a try
    const char* expect;      // in the text output once the script and the later one ran
    // Multiplied by 8 under the address sanitizer. The run is killed only after three times the
    // resulting limit.
    double seconds;          // Release bound, with slack for a loaded machine
    long rss_mib;            // Release bound of the peak resident set
};

// Puts a size, or a result computed from it, into the script's source. For the deep tree the
// expected innerHTML length is kDeep * 11 - 10: a div's two tags take 11 characters, the outermost
// div is not part of its own innerHTML, and the text adds one, so a depth of 3 gives 2 * 11 + 1 =
// 23.
std::string n(long v) { return std::to_string(v); }

// Builds the table. A script that reports a result does so by appending a marker and the values it
// computed to the body, so a wrong value or an early stop leaves the expected text out. The write
// loop has no marker: it is expected to reach at least the word w65000. In the timer cases the
// marker comes from a callback, so it also proves that timers run before the render ends.
std::vector<Case> cases() {
    // Opens two calls and leaves both open: what follows has to be one expression and the two
    // closing parentheses, as in 'NESTED')).
    const std::string say = "document.body.appendChild(document.createTextNode(";
    // Some expected texts say more than they seem to. In the custom element case the last three
    // log entries are conn, move and make only if the self-changing attribute threw nothing to the
    // page, since an error's name would stand between conn and move. In the dialog case r9999
    // survives because the later close() passes no value. In the history case the length stays at
    // 1000 while the state is the last one pushed, and the media query loop leaves only through an
    // exception, after 100000 successful calls.
    return {
        {"DeepTreeWalksCloneCompareSerialiseQueryRemoveAndRender",
         "var c = document.createTextNode('x'); for (var i = 0; i < " + n(kDeep) +
             "; i++) { var d = document.createElement('div'); d.appendChild(c); c = d; }"
             "document.body.appendChild(c); var k = c.cloneNode(true); var eq = c.isEqualNode(k);"
             "var t = c.textContent; var h = c.innerHTML.length; var q = document.querySelectorAll('*').length;"
             "document.body.removeChild(c); document.body.appendChild(k);" +
             say + "'DEEP ' + eq + t + ' ' + (h == " + n(kDeep * 11 - 10) + ") + ' ' + (q > " + n(kDeep) + ")));",
         "DEEP truex true true", 40, 3000},
        {"DeepTreeBuiltAtItsDeepEndInLinearTime",
         "var r = document.createElement('div'), c = r; for (var i = 0; i < " + n(kDeep) + "; i++) {"
         " var d = document.createElement('div'); c.appendChild(d); c = d; } c.appendChild(document.createTextNode('y'));"
         "document.body.appendChild(r);" + say + "'BUILT ' + r.textContent));",
         "BUILT y", 40, 3000},
        {"DeepNestingOfFloatsInlineBlocksAndMixedContextsRenders",
         "var S = [['float:left'], ['display:inline-block'], ['float:left', 'display:inline-block', 'display:inline-flex',"
         " 'position:absolute', 'display:inline-table', 'overflow:hidden', 'opacity:0.9', 'display:grid']];"
         "for (var k = 0; k < S.length; k++) { var c = document.createTextNode('z' + k);"
         " for (var i = 0; i < " + n(kNest) + "; i++) { var d = document.createElement('div');"
         " d.setAttribute('style', S[k][i % S[k].length]); d.appendChild(c); c = d; } document.body.appendChild(c); }" +
             say + "'NESTED'));",
         "NESTED", 40, 4000},
        {"CyclesThroughEveryInsertionPathThrowBeforeAnyChange",
         "var a = document.createElement('div'), b = document.createElement('div'); a.appendChild(b);"
         "var tries = [function (x) { b.appendChild(a) }, function (x) { b.insertBefore(a, x) },"
         " function (x) { b.replaceChild(a, x) }, function (x) { x.before(document.createElement('s'), a) },"
         " function (x) { x.after('t', a) }, function (x) { x.replaceWith(document.createElement('s'), a) },"
         " function (x) { b.append('t', a) }, function (x) { b.prepend(a, 't') },"
         " function (x) { b.replaceChildren(document.createElement('s'), a, 't') },"
         " function (x) { x.insertAdjacentElement('afterend', a) }, function (x) { a.appendChild(a) }];"
         "if (typeof a.attachShadow == 'function') tries.push(function (x) { a.attachShadow({mode: 'open'}).appendChild(a) });"
         "var bad = []; for (var i = 0; i < tries.length; i++) { var x = document.createElement('i'); b.appendChild(x);"
         " var kids = b.childNodes.length; try { tries[i](x); bad.push(i + ' no error') } catch (e) {"
         " if (e.name != 'HierarchyRequestError') bad.push(i + ' ' + e.name) }"
         " if (a.parentNode !== null || b.childNodes.length != kids || x.parentNode !== b) bad.push(i + ' changed') }" +
             say + "'CYCLES ' + (bad.join(',') || 'refused')));",
         "CYCLES refused", 10, 300},
        {"HundredThousandAttributesOnOneElement",
         "var e = document.createElement('div'); for (var i = 0; i < " + n(kAttrs) +
             "; i++) e.setAttribute('a' + i, 'v');"
             "document.body.appendChild(e); var k = e.cloneNode(false);" +
             say + "'ATTRS ' + e.getAttributeNames().length + ' ' + k.getAttribute('a" + n(kAttrs - 1) + "')));",
         kAsan ? "ATTRS 20000 v" : "ATTRS 100000 v", 20, 600},
        {"TwentyMegabytesOfInnerHTML",
         "var d = document.createElement('div'); d.innerHTML = '<p>' + 'abcd efghi'.repeat(" + n(kMarkupTens) +
             ") + '</p>'; document.body.appendChild(d);" +
             say + "'MARKUP ' + d.textContent.length));",
         kAsan ? "MARKUP 4000000" : "MARKUP 20000000", 30, 2500},
        {"PathologicalSelectorsOverADeepTree",
         "var r = document.createElement('div'), c = r; for (var i = 0; i < 5000; i++) {"
         " var d = document.createElement('div'); d.className = 'a'; c.appendChild(d); c = d; }"
         "document.body.appendChild(r); var o = [];"
         "var sels = [':not(' .repeat(200) + 'p' + ')'.repeat(200), ':is(' .repeat(200) + 'div' + ')'.repeat(200),"
         " 'div' + '.a'.repeat(5000), Array(400).fill('div').join(' ') + ' p', Array(60).fill('.a').join(' ') + ' span',"
         " ':not(' + Array(200).fill('div').join(' ') + ' p)'];"
         "for (var s of sels) { try { o.push(document.querySelectorAll(s).length) } catch (e) { o.push(e.name) } }" +
             say + "'SELECTORS ' + o.length));",
         "SELECTORS 6", 30, 600},
        {"DocumentWriteInALoopStopsAtItsBound",
         "for (var i = 0; i < 100000000; i++) document.write('<b>w' + i + '</b>');",
         "w65000", 30, 1200},
        {"EndlessTimersAndAnimationFramesEndTheRender",
         "function f() { setTimeout(f, 0) } f(); setInterval(function () { document.title = 'i' }, 0);"
         "function g() { requestAnimationFrame(g) } g(); setTimeout(function () {" + say + "'TIMER'))}, 10);",
         "TIMER", 20, 300},
        {"ScriptThatNeverEndsIsStoppedByTheBudget", "for (;;) {}", "", 30, 300},
        {"MillionListenersOnAThousandTargetsAddedFiredAndRemoved",
         "var T = [], k = 0, fs = new Array(" + n(kListeners / 1000) + ");"
         "for (var i = 0; i < fs.length; i++) fs[i] = function () { k++ };"
         "for (var j = 0; j < 1000; j++) { var d = document.createElement('div'); T.push(d);"
         " for (var i = 0; i < fs.length; i++) d.addEventListener('x', fs[i]); }"
         "for (var d of T) d.dispatchEvent(new Event('x')); var a = k;"
         "for (var d of T) for (var i = 0; i < fs.length; i++) d.removeEventListener('x', fs[i]);"
         "for (var d of T) d.dispatchEvent(new Event('x'));" +
             say + "'LISTENERS ' + (a == " + n(kListeners) + ") + ' ' + (k - a)));",
         "LISTENERS true 0", 30, 1500},
        // A million listeners on one target: the run completes or the script's budget ends it with
        // its error (each registration still looks for its duplicate among the target's listeners);
        // either way the page stays usable and the later script runs.
        {"MillionListenersOnOneTargetEndTheScriptWithItsBudget",
         "var d = document.createElement('div'), k = 0, fs = new Array(" + n(kListeners) + ");"
         "try { for (var i = 0; i < fs.length; i++) { fs[i] = function () { k++ }; d.addEventListener('x', fs[i]); }"
         " d.dispatchEvent(new Event('x')); } catch (e) {" + say + "'BUDGET ' + e.name)); }"
         "for (var i = 0; i < fs.length; i++) if (fs[i]) d.removeEventListener('x', fs[i]);" +
             say + "'LISTENERS ' + (k == 0 || k == fs.length)));",
         "", 60, 1500},
        {"DispatchThroughATenThousandDeepTree",
         "var r = document.createElement('div'), c = r, k = 0, f = function () { k++ };"
         "for (var i = 0; i < " + n(kDeepDispatch) + "; i++) { var d = document.createElement('div');"
         " d.addEventListener('e', f, true); d.addEventListener('e', f); c.appendChild(d); c = d; }"
         "document.body.appendChild(r); var p = 0; c.addEventListener('e', function (e) { p = e.composedPath().length });"
         "for (var j = 0; j < 20; j++) c.dispatchEvent(new Event('e', {bubbles: true}));" +
             say + "'DISPATCH ' + (k == " + n(kDeepDispatch * 2 * 20) + ") + ' ' + (p > " + n(kDeepDispatch) + ")));",
         "DISPATCH true true", 30, 600},
        {"CompareBoundaryPointsOnAHundredThousandDeepTree",
         "var r = document.createElement('div'), c = r; for (var i = 0; i < " + n(kDeepRange) + "; i++) {"
         " var d = document.createElement('div'); c.appendChild(d); c = d; } document.body.appendChild(r);"
         "var s = document.createElement('p'); document.body.appendChild(s);"
         "var a = document.createRange(), b = document.createRange(); a.setStart(c, 0); b.setStart(s, 0);"
         "var o = 0; for (var j = 0; j < 1000; j++) o += a.compareBoundaryPoints(Range.START_TO_START, b) -"
         " b.compareBoundaryPoints(Range.START_TO_START, a);"
         "var q = a.comparePoint(s, 0), t = b.isPointInRange(c, 0); a.setEnd(s, 0); var x = a.toString().length;" +
             say + "'COMPARE ' + o + ' ' + q + ' ' + t + ' ' + x));",
         "COMPARE -2000 1 false 0", 30, 1500},
        {"TenThousandLiveRangesUnderAHundredThousandMutations",
         "var box = document.createElement('div'); document.body.appendChild(box);"
         "for (var i = 0; i < 100; i++) box.appendChild(document.createTextNode('abcdefgh'));"
         "var R = []; for (var i = 0; i < " + n(kLiveRanges) + "; i++) { var r = document.createRange();"
         " r.setStart(box.childNodes[i % 100], i % 8); r.setEnd(box, 100); R.push(r); }"
         "for (var j = 0; j < " + n(kMutations) + "; j++) { var t = box.childNodes[j % 90];"
         " if (j % 3 == 0) t.insertData(1, 'z'); else if (j % 3 == 1) t.deleteData(0, 1);"
         " else box.insertBefore(box.removeChild(box.lastChild), box.firstChild); }"
         "var ok = R.every(function (r) { return r.endContainer === box && r.endOffset <= box.childNodes.length &&"
         " r.startOffset <= (r.startContainer.length === undefined ? r.startContainer.childNodes.length : r.startContainer.length) });" +
             say + "'RANGES ' + ok + ' ' + R.length));",
         kAsan ? "RANGES true 2000" : "RANGES true 10000", 40, 600},
        {"CustomElementCallbacksThatThrowOrRecurse",
         "var log = [];"
         "customElements.define('x-throw', class extends HTMLElement { constructor() { super(); throw new Error('c') }});"
         "customElements.define('x-conn', class extends HTMLElement { connectedCallback() { throw new Error('n') }});"
         "customElements.define('x-attr', class extends HTMLElement { static get observedAttributes() { return ['a'] }"
         " attributeChangedCallback(n, o, v) { this.setAttribute('a', String(Number(v) + 1)) }});"
         "customElements.define('x-move', class extends HTMLElement { connectedCallback() {"
         " var p = document.createElement('div'); document.body.appendChild(p); p.appendChild(this) }});"
         "customElements.define('x-make', class extends HTMLElement { connectedCallback() {"
         " this.appendChild(document.createElement('x-make')) }});"
         "try { document.createElement('x-throw'); log.push('made') } catch (e) { log.push(e.message) }"
         "document.body.appendChild(document.createElement('x-conn')); log.push('conn');"
         "var a = document.createElement('x-attr'); try { a.setAttribute('a', '0') } catch (e) { log.push(e.name) }"
         "document.body.appendChild(document.createElement('x-move')); log.push('move');"
         "document.body.appendChild(document.createElement('x-make')); log.push('make');"
         "var w = document.createElement('div'); w.innerHTML = '<x-throw></x-throw><x-conn></x-conn><x-attr a=1></x-attr>';"
         "document.body.appendChild(w);" +
             say + "'CUSTOM ' + log.slice(0, 1).join(',') + ' ' + log.slice(-3).join(',')));",
         "CUSTOM made conn,move,make", 30, 1500},
        {"DocumentWriteOfTenMegabytes",
         "document.write('<p id=w>' + 'abcdefghi '.repeat(" + n(kWriteBytes / 10) + ") + '</p>');" +
             say + "'WRITE ' + (document.getElementById('w') ? document.getElementById('w').textContent.length : 'none')));",
         kAsan ? "WRITE 2000000" : "WRITE 10000000", 30, 2000},
        {"HandlerThatNavigatesInALoop",
         "var k = 0; document.body.onclick = function () { k++; location.href = '#n' + k; location.hash = 'h' + k;"
         " history.pushState(null, '', '?p=' + k); if (k < 100000) document.body.dispatchEvent(new MouseEvent('click')) };"
         "onhashchange = function () { location.hash = 'x' + k++ };"
         "onpopstate = function () { history.back() };"
         "document.body.dispatchEvent(new MouseEvent('click'));" +
             say + "'NAVIGATE ' + (k > 0)));"
         "setTimeout(function f() { location.href = location.href.split('#')[0] + '#t' + k++; setTimeout(f, 0) }, 0);",
         "NAVIGATE true", 30, 600},
        {"EndlessDialogOpenCloseLoop",
         "var d = document.createElement('dialog'); document.body.appendChild(d);"
         "d.addEventListener('close', function () { d.showModal(); d.close() });"
         "d.addEventListener('cancel', function () { d.show() });"
         "for (var i = 0; i < 10000; i++) { d.showModal(); d.close('r' + i); d.show(); d.close() }" +
             say + "'DIALOG ' + d.returnValue + ' ' + d.open));"
         "setTimeout(function () { for (;;) { d.showModal(); d.close() } }, 0);",
         "DIALOG r9999 false", 30, 600},
        {"MillionHistoryPushesAndMediaQueriesStayBounded",
         "for (var i = 0; i < 1000000; i++) history.pushState({ i: i }, '', '?' + i);"
         "var mq = 0; try { for (;;) { matchMedia('(min-width: ' + mq + 'px)'); mq++; } } catch (e) {}"
         "var big = 'ok'; try { new TextDecoder().decode(new Array(4294967295)); } catch (e) { big = e.name; }" +
             say + "'HISTORY ' + history.length + ' ' + history.state.i + ' ' + mq + ' ' + big));",
         "HISTORY 1000 999999 100000 RangeError", 60, 1500},
        {"TimerOfTenSecondsFiresInTheBatchRender",
         "setTimeout(function () {" + say + "'TEN SECONDS'))}, 10000);", "TEN SECONDS", 10, 300},
    };
}

// What one run left behind. The defaults count as failure, so a run that never reports an exit
// status cannot pass for a normal end.
struct Ende {
    // Stays -1 when the process was killed by a signal or timed out.
    int status = -1;
    bool timed_out = false;
    double seconds = 0;
    long rss_kib = 0;
    std::string text;
};

// A file that cannot be opened gives an empty string, so a text output that was never written
// shows up as a missing marker in the test and not as an error here.
std::string read_all(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Gives each page its own directory with the page, the outputs and a home, so no run sees a
// profile or a file that another one left.
class Hostile : public ::testing::TestWithParam<Case> {
protected:
    std::string dir;
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable
        // array, and dir can be taken from it only afterwards.
        char tmpl[] = "/tmp/tamrel-hostile-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        mkdir((dir + "/home").c_str(), 0700);
    }
    // The negation uses the result of system(), which a cast to void alone does not do for GCC's
    // unused-result warning.
    void TearDown() override { (void)!system(("rm -rf '" + dir + "'").c_str()); }

    // Writes the page, runs the browser on it in a child process and waits, with a limit, for its
    // end. A separate process keeps a crash or a runaway page away from the test runner and lets
    // the kernel account its memory on its own.
    Ende render(const std::string& page, double limit_s) {
        // The temporary stream is closed at the end of this statement, so the whole page is on
        // disk before the child starts.
        std::ofstream(dir + "/page.html") << page;
        const std::string text = dir + "/page.txt";
        const auto t0 = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            // Opened for reading and writing because the one descriptor serves as both stdin and
            // stdout. stderr is left alone, so the browser's messages still reach the test log.
            const int z = open("/dev/null", O_RDWR);
            dup2(z, 0);
            dup2(z, 1);
            // Points at the directory made in SetUp, so the run does not touch the profile of the
            // person running the tests.
            setenv("HOME", (dir + "/home").c_str(), 1);
            unsetenv("DISPLAY");
            const std::string out = dir + "/page.png", txt = "--text=" + text, file = dir + "/page.html";
            // The arguments are variadic, so the list has to end in a null of pointer type, hence
            // the cast.
            execl(TAMREL_BIN, TAMREL_BIN, file.c_str(), "-", "0", out.c_str(), "--update=a", txt.c_str(),
                  static_cast<char*>(nullptr));
            // Reached only when execl failed. _exit skips the exit handlers and stream buffers
            // copied from the test runner, and 127 then fails the status check.
            _exit(127);
        }
        Ende r;
        int st = 0;
        rusage ru{};
        for (;;) {
            // WNOHANG returns at once while the child still runs, which leaves room for the time
            // limit. With the sleep below, the end is noticed about 10 ms late at worst on an idle
            // machine.
            if (wait4(pid, &st, WNOHANG, &ru) == pid) break;
            r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            // The margin lets a run that is merely too slow finish and report its real time: with
            // a bound of 40 s, a run of 70 s fails the time check with its number, and one past
            // 120 s is killed.
            if (r.seconds > limit_s * 3) {
                kill(pid, SIGKILL);
                // Waits without WNOHANG, since the kill takes effect shortly after the call. This
                // reaps the child and still fills in its resource usage.
                wait4(pid, &st, 0, &ru);
                r.timed_out = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Taken again because the value in the loop dates from before the last sleep, and is still
        // 0 if the first wait4 already found the child ended.
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Linux gives this in KiB. It comes from wait4 and belongs to this child, whereas
        // RUSAGE_CHILDREN would give the largest of all children reaped so far.
        r.rss_kib = ru.ru_maxrss;
        if (!r.timed_out && WIFEXITED(st)) r.status = WEXITSTATUS(st);
        r.text = read_all(text);
        return r;
    }
};

// Runs one page of the table and checks its end, its time, its memory and three pieces of text:
// one from before the script, the script's own result, and one from a later script.
TEST_P(Hostile, EndsBoundedWithAUsablePage) {
    const Case& c = GetParam();
    // The later script is an element of its own, so it can still run when the first one fails to
    // parse or is stopped, which the try block could not catch.
    const std::string page =
        "<!doctype html><title>h</title><body><p>Anfang</p><script>try {" + c.script +
        "} catch (e) { document.body.appendChild(document.createTextNode('THREW ' + e.name)) }</script>"
        "<script>document.body.appendChild(document.createTextNode('LATER SCRIPT'))</script>";
    const double slow = kAsan ? 8 : 1;
    const Ende r = render(page, c.seconds * slow);
    // Stops here, because the status and text of a killed run would only add misleading failures.
    ASSERT_FALSE(r.timed_out) << r.seconds << " s";
    EXPECT_EQ(r.status, 0);
    EXPECT_LT(r.seconds, c.seconds * slow);
    // Under the sanitizer the resident set includes its own bookkeeping, so the bounds would not
    // measure the page.
    if (!kAsan) {
        EXPECT_LT(r.rss_kib, c.rss_mib * 1024) << "peak RSS in KiB";
    }
    EXPECT_NE(r.text.find("Anfang"), std::string::npos) << r.text.substr(0, 400);
    EXPECT_NE(r.text.find(c.expect), std::string::npos) << r.text.substr(0, 400);
    // Shows the end of the text, where this marker belongs. The size is compared first because the
    // subtraction is unsigned: with 100 characters it would wrap around, and substr would throw.
    EXPECT_NE(r.text.find("LATER SCRIPT"), std::string::npos) << r.text.substr(r.text.size() > 400 ? r.text.size() - 400 : 0);
    // Keeps the measured numbers in the test report for passing runs too, so a page that creeps
    // towards its bound can be noticed.
    RecordProperty("seconds", std::to_string(r.seconds));
    RecordProperty("rss_kib", std::to_string(r.rss_kib));
}

// The table is built once here, and the lambda replaces the default numeric suffix with the case's
// name, so a single page can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Pages, Hostile, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace

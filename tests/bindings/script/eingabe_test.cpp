// The built-in input script, driven the way the shell drives it: page_klick and page_taste build
// the input line, the script machine runs it in the page's realm, and the report word and the
// caret numbers come back through the private channel. The hit test is a stand-in that answers
// the element the test names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bindings/dom/dom_kanal.h"
#include "bindings/events/kanal.h"
#include "bindings/script/script.h"
#include "bindings/script/script_eingabe.h"
#include "foundation/gc.h"
#include "html/driver.h"
#include "loading/eingabe.h"
#include "loading/seite.h"
#include "shell/skriptwelt.h"

namespace {

// The element the next hit test answers. It is a global because the pick hook is a plain function
// without arguments, so the Page constructor and destructor both reset it to keep one test's node
// out of the next.
Node* g_hit = nullptr;
void stand_in_pick() { domjs::pick_result(g_hit); }

// One page with its own parser run and script machine. The hooks it sets are process-wide, so the
// destructor undoes them, and a test that returns early from a failed ASSERT leaves the next one a
// fresh start.
struct Page {
    ParseRun run;
    ScriptMachine* m = nullptr;
    uint64_t (*keep)(ScriptMachine&, const uint8_t*, uint64_t) = nullptr;

    Page() {
        EXPECT_EQ(gc::heap_init(nullptr), STATUS_OK);
        tamrel_app::skript_bindungen_setzen();
        driver::run_new(run);
        EXPECT_TRUE(driver::run_init(run));
        // The machine's size is only known at run time, so its memory is allocated by hand. The
        // block is registered with the collector before the machine is built in it, because
        // objects held only through the machine's fields must count as reachable.
        const uint64_t bytes = script::machine_bytes();
        void* p = mem::heap_alloc(bytes);
        EXPECT_NE(p, nullptr);
        EXPECT_EQ(gc::range_add(p, static_cast<uint8_t*>(p) + bytes), STATUS_OK);
        m = script::machine_new(static_cast<ScriptMachine*>(p));
        // The machine shares the name table of the parser run. That is what lets by_id look up the
        // number of "id" there and compare it with attributes the parser stored.
        EXPECT_EQ(script::machine_init(*m, &driver::run_names(run)), 1);
        domjs::pick_setzen(&stand_in_pick);
        g_hit = nullptr;
        // While the Page lives, the shell's hook runs source through script::machine_source. The
        // former entry is kept so that the destructor can put it back.
        keep = tamrel_app::skript_haken.machine_source;
        tamrel_app::skript_haken.machine_source = &script::machine_source;
    }
    ~Page() {
        tamrel_app::skript_haken.machine_source = keep;
        // The document is dropped while the machine's memory is still registered with the
        // collector; the registration goes afterwards.
        script::machine_document_drop(*m);
        gc::range_remove(m);
        domjs::pick_setzen(nullptr);
        domjs::nav_verwerfen();
        tamrel_app::in_leeren();
        g_hit = nullptr;
    }
    // Parses the text and runs the page to the end of its scripts. False means that the document
    // was refused, the input script failed or the scripts did not finish, so callers assert on it
    // before sending input.
    bool load(const std::string& html, const char* url = "http://127.0.0.1:8000/dir/page.html") {
        driver::run_text_out_bytes(run, reinterpret_cast<const uint8_t*>(html.data()), html.size());
        EXPECT_EQ(driver::run_document_build(run), driver::BUILD_OK);
        Document* d = driver::run_document(run);
        if (script::machine_document(*m, d, reinterpret_cast<const uint8_t*>(url), std::strlen(url), nullptr) != 1)
            return false;
        // The input script runs before the page's own scripts. It therefore finds the built-in
        // functions as they were, whatever a page script replaces later.
        if (domjs::eingabe_skript_laufen(m->host, m->realm) != STATUS_OK) return false;
        return script::machine_scripts(*m) == script::SCHED_DONE;
    }
    // Runs a script and returns its result as text. State carries over between calls: a var
    // declared in one eval is still there in the next.
    std::string eval(const std::string& src) {
        script::machine_log_clear(*m);
        (void)script::machine_source(*m, reinterpret_cast<const uint8_t*>(src.data()), src.size());
        std::string l(reinterpret_cast<const char*>(m->log.ptr), m->log.len);
        script::machine_log_clear(*m);
        // A result is logged as "EVAL ", the value and one closing character. For the value 1 the
        // log is 7 characters long, and substr(5, 1) leaves "1". Anything else comes back behind a
        // "!", so an error cannot pass for an expected value.
        if (l.rfind("EVAL ", 0) == 0) return l.substr(5, l.size() - 6);
        return "!" + l;
    }
    Node* by_id(const char* id) {
        const uint32_t idn = names::names_find_bytes(*m->host.name_table, reinterpret_cast<const uint8_t*>("id"), 2);
        // Walks the tree in document order without recursion: first down to the first child,
        // otherwise up until some ancestor has a next sibling. Climbing past the document makes n
        // null and ends the search.
        for (Node* n = m->host.main_document; n;) {
            if (n->kind == node::KIND_ELEM) {
                const Chain* v = node::attr_value(static_cast<Elem*>(n), idn, 0);
                CpBuf b;
                mem::cp_new(b);
                if (v) node::chain_after_cpbuf(v, b);
                // Compares code points with bytes, which agree for ASCII ids. The buffer is freed
                // before the early return.
                const bool hit = b.len == std::strlen(id) && std::equal(b.ptr, b.ptr + b.len, id);
                mem::cp_free(b);
                if (hit) return n;
            }
            if (n->first_child) {
                n = n->first_child;
                continue;
            }
            while (n && !n->next_sibling) n = n->parent;
            if (n) n = n->next_sibling;
        }
        return nullptr;
    }
    // A click on the element of that id (none: on a point where no element is).
    int64_t click(const char* id) {
        g_hit = id ? by_id(id) : nullptr;
        if (id) {
            EXPECT_NE(g_hit, nullptr) << id;
        }
        // The hit test ignores the point, but the page's events carry it. Over these tests the
        // word is 0 for a cancelled click and 1 for one that went through, with 2 added when an
        // editable text field has the focus afterwards.
        return tamrel_app::page_klick(m, 10, 20);
    }
    // Sends one key per byte, so the text must be ASCII. Only the last key's word is returned, and
    // an empty text gives -1 because no key was sent.
    int64_t type(const char* text) {
        int64_t r = -1;
        for (const char* c = text; *c; c++) r = tamrel_app::page_taste(m, nullptr, 0, uint8_t(*c), 0);
        return r;
    }
    // A named key goes without a character code. In the tests below, mods 1 with "a" selects the
    // whole field, and mods 2 with Tab walks backwards.
    int64_t key(const char* name, uint32_t mods = 0) {
        return tamrel_app::page_taste(m, reinterpret_cast<const uint8_t*>(name), std::strlen(name), 0, mods);
    }
    // Takes the waiting navigation request, or gives "-" when there is none. Taking removes it, so
    // a second call sees only what was asked for since.
    std::string take_nav() {
        Buf b;
        mem::buf_init(b);
        std::string out = domjs::nav_wunsch(b) ? std::string(reinterpret_cast<const char*>(b.ptr), b.len) : "-";
        mem::buf_free(b);
        return out;
    }
};

// Every event a listener sees on the document, as "type:target" (target by id or tag).
const char* const LOG =
    "<script>var log = []; ['pointerdown','mousedown','pointerup','mouseup','click','keydown','keypress','keyup',"
    "'beforeinput','input','change','submit','focus','blur'].forEach(function (t) {"
    " document.addEventListener(t, function (e) { log.push(t + ':' + (e.target.id || e.target.tagName)); }, true); });"
    " function seen(t) { return log.filter(function (l) { return l.split(':')[0] === t; }).join(); }</script>";

TEST(Eingabe, TheInputObjectIsThereAndTheReporterIsNot) {
    Page p;
    ASSERT_TRUE(p.load("<body><p id=t>x</p></body>"));
    EXPECT_EQ(p.eval("typeof __tamrel_in.click + typeof __tamrel_in.key + typeof __tamrel_in.caret"),
              "functionfunctionfunction");
    // The input object can be reached by name but is not listed among the window's keys; the
    // reporter does not exist as a global at all.
    EXPECT_EQ(p.eval("typeof melde + ':' + Object.keys(self).indexOf('__tamrel_in')"), "undefined:-1");
}

TEST(Eingabe, AClickRunsTheListenersInOrderAndThePageShowsTheChange) {
    Page p;
    ASSERT_TRUE(p.load(std::string("<body><button id=b>go</button><p id=out>-</p>") + LOG +
                       "<script>document.getElementById('b').onclick = function (e) {"
                       " document.getElementById('out').textContent = 'clicked ' + e.clientX + ',' + e.clientY"
                       " + ' ' + e.button + ' ' + e.detail; };</script></body>"));
    EXPECT_EQ(p.click("b"), 1);
    EXPECT_EQ(p.eval("document.getElementById('out').textContent"), "clicked 10,20 0 1");
    // Focus and blur are filtered out, so this fixes the order of the pointer and mouse events
    // alone.
    EXPECT_EQ(p.eval("log.filter(function (l) { return !/^(focus|blur)/.test(l); }).join()"),
              "pointerdown:b,mousedown:b,pointerup:b,mouseup:b,click:b");
    EXPECT_EQ(p.eval("document.activeElement.id"), "b");
    EXPECT_EQ(tamrel_app::page_caret_an, 0u);
}

TEST(Eingabe, AClickWhereNoElementIsReportsOneAndLeavesTheCaretNumbers) {
    Page p;
    ASSERT_TRUE(p.load("<body><p id=t>x</p></body>"));
    // A value other than zero is put in first; otherwise an untouched slot could not be told from
    // one that was reset.
    ASSERT_EQ(domjs::caret_setzen(0, 7), 1u);
    EXPECT_EQ(p.click(nullptr), 1);
    EXPECT_EQ(domjs::caret_wert(0), 7.0);
}

TEST(Eingabe, ACancelledClickKeepsALinkFromBeingFollowed) {
    Page p;
    ASSERT_TRUE(p.load("<body><a id=a href='/x'>x</a><a id=b href='/y'>y</a><script>"
                       "document.getElementById('a').addEventListener('click', function (e) { e.preventDefault(); });"
                       "</script></body>"));
    // Both links have an address, so the difference between 0 and 1 comes from preventDefault
    // alone.
    EXPECT_EQ(p.click("a"), 0);
    EXPECT_EQ(p.click("b"), 1);
}

TEST(Eingabe, TypingShowsTheTextTheCaretAndTheListenersSeeIt) {
    Page p;
    ASSERT_TRUE(p.load(std::string("<body><input id=i></body>") + LOG));
    EXPECT_EQ(p.click("i"), 3);
    EXPECT_EQ(tamrel_app::page_caret_an, 1u);
    // Slot 4 is 1 while a field shows its caret; it goes back to 0 when the field is left.
    EXPECT_EQ(domjs::caret_wert(4), 1.0);
    EXPECT_EQ(p.eval("log = []; document.getElementById('i').addEventListener('keydown', function (e) {"
                     " log.push('key=' + e.key + '/' + e.keyCode); }); 1"),
              "1");
    EXPECT_EQ(p.type("ab"), 2);
    EXPECT_EQ(p.eval("document.getElementById('i').value"), "ab");
    // Each character brings one beforeinput and one input. The key is the character typed, while
    // keyCode is that of the capital letter: "a" gives 65, not 97.
    EXPECT_EQ(p.eval("seen('beforeinput') + ' ' + seen('input') + ' ' + log.filter(function (l) {"
                     " return l.indexOf('key=') === 0; }).join()"),
              "beforeinput:i,beforeinput:i input:i,input:i key=a/65,key=b/66");
    // __kxS and __kxE are the start and end of the selection, kept on the element; when equal they
    // are the caret. The var i declared here serves the evals further down.
    EXPECT_EQ(p.eval("var i = document.getElementById('i'); i.__kxS + ',' + i.__kxE"), "2,2");
    EXPECT_EQ(p.key("Backspace"), 2);
    EXPECT_EQ(p.eval("i.value + ' ' + i.__kxS"), "a 1");
    // Home, then a character goes in front; a selection is replaced.
    EXPECT_EQ(p.key("Home"), 2);
    EXPECT_EQ(p.type("x"), 2);
    EXPECT_EQ(p.eval("i.value"), "xa");
    // Key name and character are both sent, as for a typed "a", but with the modifier nothing is
    // inserted: the selection becomes 0-2, and the "z" that follows replaces "xa".
    EXPECT_EQ(tamrel_app::page_taste(p.m, reinterpret_cast<const uint8_t*>("a"), 1, 'a', 1), 2);
    EXPECT_EQ(p.eval("i.value + ' ' + i.__kxS + '-' + i.__kxE"), "xa 0-2");
    EXPECT_EQ(p.type("z"), 2);
    EXPECT_EQ(p.eval("i.value"), "z");
    // After "z" the caret is at 1. ArrowLeft puts it at 0, since Delete removes the character
    // behind the caret and would find none at the end.
    EXPECT_EQ(p.key("ArrowLeft"), 2);
    EXPECT_EQ(p.key("Delete"), 2);
    EXPECT_EQ(p.eval("i.value"), "");
}

TEST(Eingabe, MaxLengthAndACancelledKeyLeaveTheValue) {
    Page p;
    ASSERT_TRUE(p.load(std::string("<body><input id=i maxlength=2 value=ab><input id=j></body>") + LOG +
                       "<script>document.getElementById('j').onkeydown = function (e) { e.preventDefault(); };"
                       "</script>"));
    EXPECT_EQ(p.click("i"), 3);
    EXPECT_EQ(p.eval("log = []; 1"), "1");
    EXPECT_EQ(p.type("c"), 2);
    // The field is already full at two characters. The key events still fire, but the character is
    // dropped before beforeinput, so neither that nor input is logged.
    EXPECT_EQ(p.eval("document.getElementById('i').value + ' ' + log.join()"), "ab keydown:i,keypress:i,keyup:i");
    EXPECT_EQ(p.click("j"), 3);
    // The word is 2 although the keydown was cancelled: it tells that a text field has the focus,
    // not that its value changed.
    EXPECT_EQ(p.type("c"), 2);
    EXPECT_EQ(p.eval("document.getElementById('j').value"), "");
}

TEST(Eingabe, EnterSubmitsAGetFormByNavigatingAndAPostFormOnlyFiresSubmit) {
    Page p;
    ASSERT_TRUE(p.load(std::string("<body><form id=f action='/s#top'><input id=q name=q value='a b'>"
                                   "<input type=checkbox name=c checked><input name=off disabled value=1>"
                                   "<select name=s><option value=1>one<option selected>two</select></form>"
                                   "<form id=g method=post><input id=r name=r></form></body>") +
                       LOG));
    EXPECT_EQ(p.click("q"), 3);
    EXPECT_EQ(p.key("Enter"), 2);
    // The action's fragment is dropped and the query built in document order: the blank in "a b"
    // becomes "+", a checked box without a value sends "on", the disabled field is left out, and
    // an option without a value sends its text.
    EXPECT_EQ(p.take_nav(), "http://127.0.0.1:8000/s?q=a+b&c=on&s=two");
    EXPECT_EQ(p.eval("seen('submit')"), "submit:f");
    EXPECT_EQ(p.click("r"), 3);
    EXPECT_EQ(p.key("Enter"), 2);
    // The request of the first form was taken above, so "-" shows that the second form asked for
    // none.
    EXPECT_EQ(p.take_nav(), "-");
    EXPECT_EQ(p.eval("seen('submit')"), "submit:f,submit:g");
}

TEST(Eingabe, ASubmitButtonsClickSubmitsAndACancelledSubmitDoesNot) {
    Page p;
    ASSERT_TRUE(p.load("<body><form id=f action='/s'><input name=q value=1><button id=b name=go value=yes>go</button>"
                       "</form><form id=g action='/t' onsubmit='return false'><input type=submit id=c></form></body>"));
    EXPECT_EQ(p.click("b"), 1);
    // The button that was clicked adds its own name and value, after the field that precedes it in
    // the form.
    EXPECT_EQ(p.take_nav(), "http://127.0.0.1:8000/s?q=1&go=yes");
    // The word stays 1 because only the submit event was cancelled, not the click; the missing
    // request is what shows the cancellation.
    EXPECT_EQ(p.click("c"), 1);
    EXPECT_EQ(p.take_nav(), "-");
}

TEST(Eingabe, TabMovesTheFocusAndWrapsAround) {
    Page p;
    ASSERT_TRUE(p.load("<body><input id=a value=xy><button id=b>b</button><input type=hidden id=h>"
                       "<a id=c href='/'>c</a><button disabled>d</button><p tabindex=-1>e</p></body>"));
    EXPECT_EQ(p.click("a"), 3);
    // The hidden input, the disabled button and the paragraph with tabindex -1 are passed over, so
    // the third Tab is back at the first field.
    const char* const ORDER[] = {"b", "c", "a"};
    for (const char* want : ORDER) {
        (void)p.key("Tab");
        EXPECT_EQ(p.eval("document.activeElement.id"), want);
    }
    // Reaching a text field by Tab selects all of its text, here both characters of "xy".
    EXPECT_EQ(p.eval("var a = document.getElementById('a'); a.__kxS + '-' + a.__kxE"), "0-2");
    (void)p.key("Tab", 2);
    // Going backwards from the first field wraps to the last stop, the link.
    EXPECT_EQ(p.eval("document.activeElement.id"), "c");
}

TEST(Eingabe, CheckBoxesLabelsAndRadioButtons) {
    Page p;
    ASSERT_TRUE(p.load(std::string("<body><input type=checkbox id=x><label id=l for=y>y</label>"
                                   "<input type=checkbox id=y><input type=radio id=r checked></body>") +
                       LOG +
                       "<script>document.getElementById('x').addEventListener('click', function (e) {"
                       " e.preventDefault(); });</script>"));
    EXPECT_EQ(p.click("x"), 0);
    // Cancelling the click leaves the box unchecked, and neither input nor change fires. The
    // expected text therefore ends in a blank followed by nothing.
    EXPECT_EQ(p.eval("document.getElementById('x').checked + ' ' + seen('input') + seen('change')"), "false ");
    EXPECT_EQ(p.click("l"), 1);
    // Clicking the label sends a second click to the box it names, and that one checks it. click:x
    // is in the log too, because the capturing listener on the document runs before the page
    // cancels the event.
    EXPECT_EQ(p.eval("document.getElementById('y').checked + ' ' + seen('click') + ' ' + seen('input') + ' ' +"
                     " seen('change')"),
              "true click:x,click:l,click:y input:y change:y");
    EXPECT_EQ(p.click("r"), 1);
    // A radio button that is already checked stays so and fires no further change; the one in the
    // log is from the box before.
    EXPECT_EQ(p.eval("document.getElementById('r').checked + ' ' + seen('change')"), "true change:y");
}

TEST(Eingabe, LeavingAnEditedFieldFiresOneChangeBeforeTheBlur) {
    Page p;
    ASSERT_TRUE(p.load(std::string("<body><input id=i><p id=t>x</p></body>") + LOG));
    EXPECT_EQ(p.click("i"), 3);
    EXPECT_EQ(p.type("k"), 2);
    EXPECT_EQ(p.eval("log = []; 1"), "1");
    EXPECT_EQ(p.click("t"), 1);
    // The change waits until the focus leaves: the log was emptied after typing, so this one was
    // fired by the click on the paragraph.
    EXPECT_EQ(p.eval("log.filter(function (l) { return /^(change|blur)/.test(l); }).join()"), "change:i,blur:i");
    EXPECT_EQ(domjs::caret_wert(4), 0.0);
}

TEST(Eingabe, ThePageCannotNestInputNorReachTheReporter) {
    Page p;
    // The page replaces Function.prototype.call with a version that records every function called
    // through it, then calls the input object from inside a click that is still being handled.
    ASSERT_TRUE(p.load("<body><button id=b>b</button><script>var nested = 'none', caught = [];"
                       "var call = Function.prototype.call, apply = Function.prototype.apply;"
                       "Function.prototype.call = function () { caught.push(this); return apply.apply(this, [arguments[0],"
                       " Array.prototype.slice.call(arguments, 1)]); };"
                       "document.getElementById('b').onclick = function () {"
                       " nested = String(__tamrel_in.click(-1e9, 5)) + String(__tamrel_in.key('Tab', '', 0)); };"
                       "</script></body>"));
    EXPECT_EQ(p.click("b"), 1);
    // Both inner calls return undefined without doing anything. The handler did run to its end, or
    // nested would still be 'none'.
    EXPECT_EQ(p.eval("nested"), "undefinedundefined");
    // The saved call is put back first, so that the check does not run through the replacement.
    EXPECT_EQ(p.eval("Function.prototype.call = call; caught.filter(function (f) { return f && f.name === 'melde'; })"
                     ".length"),
              "0");
}

TEST(Eingabe, EnterInATextAreaBreaksTheLineAndEscapeLeavesTheField) {
    Page p;
    ASSERT_TRUE(p.load(std::string("<body><textarea id=t>x</textarea><input id=ro readonly value=r></body>") + LOG));
    EXPECT_EQ(p.click("t"), 3);
    EXPECT_EQ(p.key("Enter"), 2);
    EXPECT_EQ(p.type("y"), 2);
    // JSON.stringify turns the line break into a visible \n, which keeps the result on one line of
    // the log.
    EXPECT_EQ(p.eval("JSON.stringify(document.getElementById('t').value)"), "\"x\\ny\"");
    EXPECT_EQ(p.eval("log = []; 1"), "1");
    EXPECT_EQ(p.key("Escape"), 0);
    // The edit is reported by change before blur. The focus moves between keydown and keyup, so
    // the keyup already goes to the body.
    EXPECT_EQ(p.eval("log.join() + ' ' + (document.activeElement === document.body)"),
              "keydown:t,change:t,blur:t,keyup:BODY true");
    // A read-only field takes the focus but no text.
    EXPECT_EQ(p.click("ro"), 1);
    EXPECT_EQ(p.type("z"), 0);
    EXPECT_EQ(p.eval("document.getElementById('ro').value"), "r");
}

}  // namespace

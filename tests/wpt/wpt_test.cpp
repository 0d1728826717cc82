// The web-platform-tests runner's pieces: META lines and the page around a script test, the
// server's answers and .headers files, the result lines' fields, outcomes, which files are pages
// and which are skipped, and the expectations file with its diff and rewrite.
#include "wpt/wpt.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Names are compared without regard to case and the first match wins. A header that is absent
// gives the same "" as one with an empty value, so comparing with "" can't tell the two apart.
std::string header(const wpt::Response& r, const char* name) {
    for (const auto& [n, v] : r.headers)
        if (strcasecmp(n.c_str(), name) == 0) return v;
    return "";
}

TEST(WptMeta, LinesAtTheHeadAreReadAndThePageLoadsEverythingInOrder) {
    // The last line of this input is the trap: it is a well-formed META line, but it stands after
    // the test code, so /late.js must not reach m.scripts. The head also shows what the parser
    // tolerates: an ordinary comment before the META lines, no space after the slashes, and a
    // space after the comma in the list of globals. Repeated script and variant lines add up in
    // the order written.
    wpt::Meta m = wpt::parse_meta(
        "// Copyright line\n"
        "// META: title=A <b> & \"c\"\n"
        "//META: script=/common/a.js\n"
        "// META: timeout=long\n"
        "// META: global=window, worker\n"
        "// META: script=resources/b.js\n"
        "// META: variant=?first\n"
        "// META: variant=?second\n"
        "\n"
        "test(() => {});\n"
        "// META: script=/late.js\n");
    EXPECT_EQ(m.title, "A <b> & \"c\"");
    EXPECT_TRUE(m.long_timeout);
    EXPECT_EQ(m.scripts, (std::vector<std::string>{"/common/a.js", "resources/b.js"}));
    EXPECT_EQ(m.globals, (std::vector<std::string>{"window", "worker"}));
    EXPECT_EQ(m.variants, (std::vector<std::string>{"?first", "?second"}));

    std::string page = wpt::wrap_script_test("/dir/x.any.js", m);
    // In the title <, & and the double quote become entities while > stays as it is, so A <b> &
    // "c" must come out as A &lt;b> &amp; &quot;c&quot;.
    EXPECT_NE(page.find("<title>A &lt;b> &amp; &quot;c&quot;</title>"), std::string::npos) << page;
    EXPECT_NE(page.find("<meta name=\"timeout\" content=\"long\">"), std::string::npos);
    // Scripts run in document order, so this list is a contract: the harness comes before its
    // report script, the META scripts follow in their own order, and the test file is last, when
    // the helpers and the log element it may use are already there.
    const char* order[] = {"self.GLOBAL = {", "isWindow: function() { return true; }", "/resources/testharness.js",
                           "/resources/testharnessreport.js", "\"/common/a.js\"", "\"resources/b.js\"",
                           "<div id=log>", "\"/dir/x.any.js\""};
    size_t at = 0;
    for (const char* piece : order) {
        // Each search starts where the previous piece was found, so a piece that exists but stands
        // too early counts as missing. A plain find from the start of the page would accept any
        // order.
        size_t found = page.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece << " missing or out of order in\n" << page;
        at = found;
    }
    // Without META lines the optional tags are left out rather than written empty. The second
    // check looks for the bare word, so nothing else in the generated page may contain "timeout"
    // either.
    std::string plain = wpt::wrap_script_test("/y.window.js", wpt::parse_meta("test(() => {});\n"));
    EXPECT_EQ(plain.find("<title>"), std::string::npos);
    EXPECT_EQ(plain.find("timeout"), std::string::npos);
}

TEST(WptServer, AnswersFilesWithTheirHeadersAndTheGeneratedPages) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // tree. The checks below are EXPECT, not ASSERT, so a failed one still lets the test reach
    // remove_all at its end.
    fs::path root = fs::temp_directory_path() / ("wpt_test." + std::to_string(getpid()));
    fs::create_directories(root / "d");
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the server reads it. Binary mode keeps the \r\n of the .headers file as written. The
    // directory must already exist, because opening a stream doesn't create it.
    auto put = [&](const char* rel, const char* text) { std::ofstream(root / rel, std::ios::binary) << text; };
    put("d/x.any.js", "// META: title=T\n// META: script=helper.js\ntest(() => {});\n");
    put("d/w.window.js", "test(() => {});\n");
    put("d/w.window.js.headers", "Cross-Origin-Embedder-Policy: require-corp\n");
    put("d/p.html", "<p>x</p>");
    // This file replaces the type that .html would give, so p.html must be answered as text/plain.
    // X-Extra has a second colon, which belongs to the value: the split is at the first one and
    // gives "a: b".
    put("d/p.html.headers", "Content-Type: text/plain; charset=windows-1252\r\nX-Extra: a: b\r\n");
    put("d/__dir__.headers", "X-Dir: yes\n");
    put("d/s.xhtml", "<html/>");
    put("d/h.py", "def main(): pass\n");
    put("top.txt", "t");

    // The targets cover how an address becomes a file. x.any.html isn't on disk and is generated
    // from x.any.js, with query and fragment dropped; %78 decodes to x; a doubled slash at the
    // start is accepted. A path that climbs out of the root and a bare directory both give 404, a
    // Python handler gives 501, and a target that doesn't begin with a slash gives 400.
    struct Case {
        const char* target;
        int status;
        const char* type;
    } cases[] = {
        {"/d/x.any.html", 200, "text/html; charset=utf-8"},
        {"/d/x.any.html?variant#frag", 200, "text/html; charset=utf-8"},
        {"/d/w.window.html", 200, "text/html; charset=utf-8"},
        {"/d/p.html", 200, "text/plain; charset=windows-1252"},
        {"/d/s.xhtml", 200, "application/xhtml+xml"},
        {"/d/x.any.js", 200, "text/javascript"},
        {"/d/%78.any.js", 200, "text/javascript"},
        {"//top.txt", 200, "text/plain"},
        {"/resources/testharnessreport.js", 200, "text/javascript; charset=utf-8"},
        {"/d/missing.any.html", 404, "text/plain; charset=utf-8"},
        {"/d/../../etc/passwd", 404, "text/plain; charset=utf-8"},
        {"/d/h.py", 501, "text/plain; charset=utf-8"},
        {"/d", 404, "text/plain; charset=utf-8"},
        {"relative", 400, "text/plain; charset=utf-8"},
    };
    for (const Case& c : cases) {
        wpt::Response r = wpt::respond(root.string(), "REPORT", c.target);
        EXPECT_EQ(r.status, c.status) << c.target;
        EXPECT_EQ(header(r, "Content-Type"), c.type) << c.target;
        // The type must come first even where a .headers file supplied it, as for p.html. The
        // error answers are held to this too, so each answer needs at least one header.
        EXPECT_EQ(r.headers.front().first, "Content-Type") << c.target;
    }
    // The report script is the caller's text, sent unchanged; the temporary root has no resources
    // directory to read it from.
    EXPECT_EQ(wpt::respond(root.string(), "REPORT", "/resources/testharnessreport.js").body, "REPORT");
    wpt::Response p = wpt::respond(root.string(), "", "/d/p.html");
    EXPECT_EQ(header(p, "X-Extra"), "a: b");
    EXPECT_EQ(header(p, "X-Dir"), "yes");
    EXPECT_EQ(p.body, "<p>x</p>");
    wpt::Response w = wpt::respond(root.string(), "", "/d/w.window.html");  // the script's headers
    EXPECT_EQ(header(w, "Cross-Origin-Embedder-Policy"), "require-corp");
    EXPECT_EQ(header(w, "X-Dir"), "yes");
    // The META script keeps its relative address, which the browser resolves against the page's
    // own directory, while the test file is named by its full path from the root.
    wpt::Response any = wpt::respond(root.string(), "", "/d/x.any.html");
    EXPECT_NE(any.body.find("<title>T</title>"), std::string::npos);
    EXPECT_NE(any.body.find("<script src=\"helper.js\">"), std::string::npos);
    EXPECT_NE(any.body.find("<script src=\"/d/x.any.js\">"), std::string::npos);
    fs::remove_all(root);
}

TEST(WptServer, HeadersFilesAndMediaTypes) {
    // The blank line doesn't end the list, as it would in an HTTP message: Cache-Control comes
    // after it and is still read. A line without a colon is dropped, and white space around name
    // and value is trimmed.
    auto h = wpt::parse_headers("Content-Type: text/html\r\n\r\nno colon here\n  Cache-Control :  no-store  \n"
                                "Set-Cookie: a=1\nSet-Cookie: b=2\n");
    // The result is a list of pairs, not a map, so that both Set-Cookie lines survive, in file
    // order.
    std::vector<std::pair<std::string, std::string>> want = {
        {"Content-Type", "text/html"}, {"Cache-Control", "no-store"}, {"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}};
    EXPECT_EQ(h, want);
    // The extension is matched without regard to case, as .HTM shows, and an unknown one falls
    // back to application/octet-stream. These types carry no charset.
    struct Case {
        const char* path;
        const char* type;
    } cases[] = {{"/a.html", "text/html"},     {"/a.HTM", "text/html"},          {"/a.xht", "application/xhtml+xml"},
                 {"/a.svg", "image/svg+xml"},  {"/a.js", "text/javascript"},     {"/a.css", "text/css"},
                 {"/a.json", "application/json"}, {"/a.png", "image/png"},       {"/a.woff2", "font/woff2"},
                 {"/a.xml", "application/xml"}, {"/a.unknown", "application/octet-stream"}};
    for (const Case& c : cases) EXPECT_EQ(wpt::media_type(c.path), c.type) << c.path;
}

TEST(WptResults, FieldsRoundTripAnyNameWithoutWhiteSpace) {
    // The names are chosen to break a simple encoding. An empty field is written as "-" on a
    // result line, so a name that really is "-" must get another form to come back intact. The
    // lone surrogates are not valid UTF-8, but a JavaScript string can hold them. The string with
    // a NUL is built with its length, 10, since otherwise the literal would end at the NUL.
    const std::string names[] = {"",
                                 "-",
                                 "--",
                                 "plain",
                                 "two  spaces and a trailing one ",
                                 "tab\there",
                                 "new\nline\r\n",
                                 "100% of %u0041",
                                 "\xC3\xA9t\xC3\xA9 \xC3\xBC",      // été ü
                                 "\xE6\x97\xA5\xE6\x9C\xAC",          // 日本
                                 "\xF0\x9F\x98\x80 smile",            // U+1F600
                                 "lone \xED\xA0\x80 high",            // U+D800 alone
                                 "lone \xED\xBF\xBF low",             // U+DFFF alone
                                 std::string("nul\0inside", 10),
                                 "quote \" backslash \\ <tag>"};
    for (const std::string& n : names) {
        std::string f = wpt::field_encode(n), back;
        // Result lines are split at white space, so an empty field or one with a blank in it would
        // shift the fields after it.
        EXPECT_FALSE(f.empty());
        EXPECT_EQ(f.find_first_of(" \t\n\r\f"), std::string::npos) << f;
        ASSERT_TRUE(wpt::field_decode(f, back)) << f;
        EXPECT_EQ(back, n) << f;
    }
    // The forms testharnessreport.js writes: code units, not bytes.
    EXPECT_EQ(wpt::field_encode("a b%"), "a%20b%25");
    // The two UTF-8 bytes C3 A9 are one code unit, 00E9. It fits in two hex digits, so the result
    // is %E9 and not %C3%A9.
    EXPECT_EQ(wpt::field_encode("\xC3\xA9"), "%E9");
    // A code unit above FF takes the four-digit form with u.
    EXPECT_EQ(wpt::field_encode("\xE2\x82\xAC"), "%u20AC");
    // U+1F600 lies outside the 16-bit range and is written as a surrogate pair: 1F600 less 10000
    // is F600, whose upper ten bits, 3D, give D83D and whose lower ten, 200, give DE00.
    EXPECT_EQ(wpt::field_encode("\xF0\x9F\x98\x80"), "%uD83D%uDE00");
    std::string out;
    // The decoder refuses what the encoder would not write: an empty field, a raw blank, escapes
    // that are cut short or not hex, and raw bytes beyond ASCII.
    for (const char* bad : {"", "a b", "%", "%G0", "%u12", "\xC3\xA9"}) EXPECT_FALSE(wpt::field_decode(bad, out)) << bad;
}

TEST(WptResults, OnlyAWholeBlockIsAResult) {
    // Page text stands before the marker, since the block is found inside whatever else the page
    // prints. An empty end makes a block that was never closed.
    auto block = [](const std::string& body, const std::string& end) {
        return "Some page text\nwptr-begin\n" + body + end;
    };
    // The second line ends in a blank before its newline, which must be tolerated without becoming
    // part of the message.
    const std::string two = "wptr-test PASS first%20one -\nwptr-test FAIL second assert_equals:%20got%201 \n";
    wpt::Results r = wpt::read_results(block(two, "wptr-end OK - 2\nmore text\n"));
    ASSERT_TRUE(r.complete);
    EXPECT_EQ(r.harness_status, "OK");
    ASSERT_EQ(r.subtests.size(), 2u);
    EXPECT_EQ(r.subtests[0].name, "first one");
    EXPECT_EQ(r.subtests[0].message, "");
    EXPECT_EQ(r.subtests[1].status, "FAIL");
    EXPECT_EQ(r.subtests[1].message, "assert_equals: got 1");

    // Not complete and damaged are separate answers. A block that is absent or never closed is
    // merely incomplete, while a closed block that contradicts itself is damaged: it counts 3
    // subtests but holds 2, or a line lacks its message field. With several blocks the last whole
    // one counts, so an unclosed block after it changes nothing.
    struct Case {
        const char* what;
        std::string text;
        bool complete;
        bool damaged;
    } cases[] = {
        {"no marker", "just the page\nwptr-test PASS a -\n", false, false},
        {"no end line", block(two, ""), false, false},
        {"a count that does not match", block(two, "wptr-end OK - 3\n"), false, true},
        {"a malformed line", block("wptr-test PASS a%20b\n", "wptr-end OK - 1\n"), false, true},
        {"a later whole block wins", block("wptr-test PASS a -\n", "wptr-end OK - 1\n") + block("", "wptr-end OK - 0\n"),
         true, false},
        {"a later block without an end leaves the whole one", block("", "wptr-end ERROR boom 0\n") + block(two, ""),
         true, false},
    };
    for (const Case& c : cases) {
        wpt::Results got = wpt::read_results(c.text);
        EXPECT_EQ(got.complete, c.complete) << c.what;
        EXPECT_EQ(!got.damaged.empty(), c.damaged) << c.what << ": " << got.damaged;
    }
}

TEST(WptOutcome, EveryWayAPageEnds) {
    wpt::Page harness{"/a.html", "/a.html", wpt::Kind::Harness, "", false};
    wpt::Page crash{"/a-crash.html", "/a-crash.html", wpt::Kind::Crash, "", false};
    // This is a whole, valid block, and the timeout, crash and bad exit rows carry it too: how the
    // process ended outranks results that were already printed.
    const std::string done = "wptr-begin\nwptr-test FAIL n m\nwptr-end OK - 1\n";
    struct Case {
        const char* what;
        const wpt::Page* page;
        // The values are, in order: whether it timed out, the signal, the exit status, the page's
        // output, the error text and the time limit in seconds. The error text is quoted in the
        // failure for a bad exit.
        wpt::Run run;
        const char* failure;  // the start of the page's failure; "" none
        // Complete means the harness reported, not that things went well: the harness error row is
        // complete and still has a page failure. A failing subtest is no page failure, so the
        // "complete" row expects an empty one although its subtest n fails.
        bool complete;
        // Set just for a crash test that ends normally. A harness page leaves it false even when
        // complete, because its subtests carry the verdict.
        bool passed;
    } cases[] = {
        {"timed out", &harness, {true, 0, 0, done, "", 15}, "timed out after 15 s", false, false},
        {"crashed", &harness, {false, 11, 0, done, "", 15}, "crashed: signal 11", false, false},
        {"bad exit", &harness, {false, 0, 3, done, "tamrel: cannot read", 15},
         "the browser ended with status 3 (tamrel: cannot read)", false, false},
        {"no result", &harness, {false, 0, 0, "page text\n", "", 15}, "no result: the harness did not complete", false,
         false},
        {"damaged", &harness, {false, 0, 0, "wptr-begin\nwptr-end OK - 1\n", "", 15}, "the result block is damaged",
         false, false},
        {"harness error", &harness, {false, 0, 0, "wptr-begin\nwptr-end ERROR Uncaught%20x 0\n", "", 15},
         "harness status ERROR: Uncaught x", true, false},
        {"complete", &harness, {false, 0, 0, done, "", 15}, "", true, false},
        {"crash test ends normally", &crash, {false, 0, 0, "", "", 15}, "", false, true},
        {"crash test crashes", &crash, {false, 6, 0, "", "", 15}, "crashed: signal 6", false, false},
    };
    for (const Case& c : cases) {
        wpt::Outcome o = wpt::evaluate(*c.page, c.run);
        // rfind from position 0 is a test for a prefix. The empty prefix matches any text, so the
        // next line is needed to catch a failure where none is expected.
        EXPECT_EQ(o.page_failure.rfind(c.failure, 0), 0u) << c.what << ": " << o.page_failure;
        EXPECT_EQ(o.page_failure.empty(), *c.failure == 0) << c.what;
        EXPECT_EQ(o.complete, c.complete) << c.what;
        EXPECT_EQ(o.page_passed, c.passed) << c.what;
    }
}

TEST(WptPages, WhichFilesArePagesAndWhyOthersAreSkipped) {
    // Loading this script is what makes an ordinary .html file a test page; the same file without
    // it is taken for a helper and gives no page.
    const std::string th = "<script src=\"/resources/testharness.js\"></script>";
    // An empty pages string means the file isn't a page at all, while a reason means it is listed
    // but skipped. Files under resources or support, and -ref files, give nothing even when they
    // load the harness. A .py address in an attribute causes a skip, but the words generate.py in
    // plain text don't. An .any.js file without a global line gives a window page and a worker
    // page; global=worker alone stands for three kinds of worker.
    struct Case {
        const char* path;
        std::string text;
        const char* pages;  // "id kind|reason; ..." in order; kind H (harness), C (crash test)
    } cases[] = {
        {"/d/a.html", th, "/d/a.html H"},
        {"/d/a.xhtml", th, "/d/a.xhtml H"},
        {"/d/a.html", "<p>no harness: a helper page</p>", ""},
        {"/d/resources/a.html", th, ""},
        {"/d/support/a.html", th, ""},
        {"/d/a-ref.html", th, ""},
        {"/d/a.html", th + "<meta name=\"variant\" content=\"?1-10\"><meta name=variant content='?11-20'>",
         "/d/a.html?1-10 H; /d/a.html?11-20 H"},
        {"/d/r.html", "<link rel=\"match\" href=\"r-ref.html\">", "/d/r.html a reftest (rel=match or rel=mismatch)"},
        {"/d/r.html", "<LINK REL=mismatch HREF=r-notref.html>", "/d/r.html a reftest (rel=match or rel=mismatch)"},
        {"/d/a.https.html", th, "/d/a.https.html needs HTTPS (.https.)"},
        {"/d/a.sub.html", th, "/d/a.sub.html needs the server's substitution (.sub.)"},
        {"/d/a-manual.html", "<p>press the button</p>", "/d/a-manual.html a manual test (-manual)"},
        {"/d/a.html", th + "<iframe src=\"../support/type.py?x=1\">", "/d/a.html needs a Python handler (../support/type.py)"},
        {"/d/a.html", th + "// generate.py writes the lists", "/d/a.html H"},
        {"/d/a.html", th + "<script src=\"/common/get-host-info.sub.js\"></script>",
         "/d/a.html loads a file the server substitutes (/common/get-host-info.sub.js)"},
        {"/d/a.html", th + "<link href=\"x.css?pipe=trickle(d1)\">", "/d/a.html needs the server's pipe= options"},
        {"/d/a-crash.html", "<p>boom</p>", "/d/a-crash.html C"},
        {"/d/x.any.js", "test(() => {});", "/d/x.any.html H; /d/x.any.worker.html runs in a worker"},
        {"/d/x.any.js", "// META: global=window\n// META: variant=?a\n// META: variant=?b\n",
         "/d/x.any.html?a H; /d/x.any.html?b H"},
        {"/d/x.any.js", "// META: global=worker,shadowrealm\n",
         "/d/x.any.worker.html runs in a worker; /d/x.any.serviceworker.html runs in a worker; "
         "/d/x.any.shadowrealm.html runs in a ShadowRealm; /d/x.any.sharedworker.html runs in a worker"},
        {"/d/x.https.any.js", "// META: global=window\n", "/d/x.https.any.html needs HTTPS (.https.)"},
        {"/d/w.window.js", "// META: timeout=long\n", "/d/w.window.html H"},
        {"/d/k.worker.js", "", "/d/k.worker.html runs in a worker"},
        {"/d/k.serviceworker.html", th, "/d/k.serviceworker.html runs in a worker"},
        {"/d/helper.js", "function f() {}", ""},
        {"/resources/testharness.js", "", ""},
    };
    for (const Case& c : cases) {
        std::string got;
        for (const wpt::Page& p : wpt::pages_of_file(c.path, c.text)) {
            if (!got.empty()) got += "; ";
            // The reason is written out in full, so the table pins its wording, and the joined
            // string pins the order of the pages.
            got += p.id + " " + (p.kind == wpt::Kind::Skip ? p.skip : p.kind == wpt::Kind::Crash ? "C" : "H");
        }
        EXPECT_EQ(got, c.pages) << c.path << " with " << c.text;
    }
    // The long timeout can come from a META line in a script or a meta tag in a page.
    EXPECT_TRUE(wpt::pages_of_file("/d/w.window.js", "// META: timeout=long\n")[0].long_timeout);
    EXPECT_TRUE(wpt::pages_of_file("/d/a.html", th + "<meta name=\"timeout\" content=\"long\">")[0].long_timeout);
    EXPECT_FALSE(wpt::pages_of_file("/d/a.html", th)[0].long_timeout);
}

TEST(WptExpectations, ParseKeepsNamesWholeAndRefusesWhatItCannotRead) {
    // Two spaces separate the key from its reason, and this is why subtest names are quoted: the
    // name in the second entry has double spaces of its own. Control characters and lone
    // surrogates are written as escapes, while é stays as UTF-8. The entries are already sorted by
    // key, which the comparison after formatting depends on.
    const std::string text =
        "# head comment\n"
        "\n"
        "/d/a.html  not built: the script host\n"
        "/d/b.html \"  two  spaces \"  deliberate: the standard says \"x\"\n"
        "/d/b.html \"tab\\there \\\"quoted\\\" \\\\ \\n \\u0001 \\uD800 \xC3\xA9\"  fault: wrong\n"
        "/d/c.html?1-10  suite: the test expects an old value\n";
    std::vector<std::string> errors;
    wpt::Expectations e = wpt::parse_expectations(text, errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    // The blank line after the comment belongs to the head, so rewriting the file keeps it.
    EXPECT_EQ(e.head, "# head comment\n\n");
    ASSERT_EQ(e.reason.size(), 4u);
    EXPECT_EQ(e.reason.at("/d/a.html"), "not built: the script host");
    // key_of joins the page id and the quoted, escaped name with a space, so a subtest's key never
    // equals the key of its page.
    EXPECT_EQ(e.reason.at(wpt::key_of("/d/b.html", "tab\there \"quoted\" \\ \n \x01 \xED\xA0\x80 \xC3\xA9")),
              "fault: wrong");
    EXPECT_EQ(e.reason.at(wpt::key_of("/d/b.html", "  two  spaces ")), "deliberate: the standard says \"x\"");
    // The word before the colon sets the kind, and its number is an index into by_kind of a diff,
    // so the order of the kinds matters.
    EXPECT_EQ(wpt::kind_of(e.reason.at("/d/c.html?1-10")), 3u);
    EXPECT_EQ(wpt::format_expectations(e), text);  // a file in canonical form reads back as it was

    struct Bad {
        const char* line;
        const char* error;
    } bad[] = {
        {"/d/a.html  unchecked: x\n", "must begin with"},
        {"/d/a.html not built: one space\n", "two spaces"},
        {"/d/a.html \"open  fault: x\n", "quoted"},
        {"/d/a.html \"bad \\q\"  fault: x\n", "quoted"},
        {"d/a.html  fault: x\n", "address"},
        {"/d/a.html  fault: x\n/d/a.html  suite: y\n", "listed twice"},
    };
    for (const Bad& b : bad) {
        std::vector<std::string> errs;
        (void)wpt::parse_expectations(b.line, errs);
        // One mistake must give exactly one error, without others following from it. ASSERT also
        // guards the errs[0] below.
        ASSERT_EQ(errs.size(), 1u) << b.line;
        EXPECT_NE(errs[0].find(b.error), std::string::npos) << errs[0];
    }
}

TEST(WptExpectations, DiffFindsNewFailuresAndStaleEntriesAndUpdateRewrites) {
    std::vector<std::string> errors;
    wpt::Expectations e = wpt::parse_expectations(
        "# kept\n"
        "/a.html  not built: the script host\n"           // still no result: listed
        "/b.html  not built: the script host\n"           // completes now: stale
        "/b.html \"fails\"  deliberate: as the standard says\n"
        "/b.html \"passes now\"  fault: was wrong\n"      // stale: passes
        "/b.html \"gone\"  fault: was wrong\n"            // stale: no such subtest
        "/c.html \"unseen\"  suite: bad test\n"           // c has no result: not looked at
        "/c.html  not built: the DOM\n"
        "/s.https.html  suite: skipped now\n"             // stale: skipped
        "/elsewhere.html  fault: not run\n"              // not in this run: not looked at
        "/gone/x.html  fault: the page is gone\n"        // in the run's scope, but no such page: stale
        "/gone/x.html \"y\"  fault: so is its subtest\n",
        errors);
    ASSERT_TRUE(errors.empty());
    // Together the five pages cover the cases: no result with and without a subtest entry,
    // complete with new and cured failures, skipped, and complete with a harness error.
    std::vector<wpt::PageResult> run(5);
    run[0].id = "/a.html";
    run[0].page_failure = "no result: the harness did not complete";
    run[1].id = "/b.html";
    run[1].complete = true;
    run[1].failing = {{"fails", "FAIL: x"}, {"new\tone", "TIMEOUT"}};
    run[1].passing = {"passes now", "fine"};
    // Since c.html gave no result, nothing is known about its subtests, so the entry for "unseen"
    // is neither stale nor counted as listed.
    run[2].id = "/c.html";
    run[2].page_failure = "no result: the harness did not complete";
    run[3].id = "/s.https.html";
    run[3].skipped = true;
    run[4].id = "/d.html";
    run[4].complete = true;
    run[4].page_failure = "harness status ERROR: Uncaught\nboom";

    // An entry whose page isn't in the run is judged only under one of these prefixes.
    // /gone/x.html matches and is stale; /elsewhere.html doesn't and is left alone.
    const std::vector<std::string> scope = {"/gone/"};
    wpt::Diff d = wpt::diff(e, run, scope);
    std::vector<std::pair<std::string, std::string>> unexpected = {
        {wpt::key_of("/b.html", "new\tone"), "TIMEOUT"}, {"/d.html", "harness status ERROR: Uncaught\nboom"}};
    EXPECT_EQ(d.unexpected, unexpected);
    std::vector<std::string> stale;
    for (const auto& [k, why] : d.stale) stale.push_back(k);
    // The order is part of the check: first the run's pages in turn, a page's own entry before its
    // subtests, then the entries found through the scope. That is why /gone/ follows
    // /s.https.html.
    EXPECT_EQ(stale, (std::vector<std::string>{"/b.html", "/b.html \"gone\"", "/b.html \"passes now\"",
                                               "/s.https.html", "/gone/x.html", "/gone/x.html \"y\""}));
    // The three are the page failures of /a.html and /c.html, both not built, and the subtest
    // "fails" of /b.html, which is deliberate.
    EXPECT_EQ(d.listed, 3u);
    EXPECT_EQ(d.by_kind[0], 1u);  // deliberate
    EXPECT_EQ(d.by_kind[1], 2u);  // not built

    // Stale entries go, unexpected failures come in as unexamined faults, and entries the run says
    // nothing about stay. The output is sorted by key, so /c.html now precedes its subtest. The
    // newline in the harness message becomes a blank, because an entry must fit on one line.
    std::string rewritten = wpt::format_expectations(wpt::update(e, run, scope));
    EXPECT_EQ(rewritten,
              "# kept\n"
              "/a.html  not built: the script host\n"
              "/b.html \"fails\"  deliberate: as the standard says\n"
              "/b.html \"new\\tone\"  fault: unexamined (TIMEOUT)\n"
              "/c.html  not built: the DOM\n"
              "/c.html \"unseen\"  suite: bad test\n"
              "/d.html  fault: unexamined (harness status ERROR: Uncaught boom)\n"
              "/elsewhere.html  fault: not run\n");
    // The rewritten file agrees with the run it was made from.
    wpt::Diff again = wpt::diff(wpt::parse_expectations(rewritten, errors), run, scope);
    EXPECT_TRUE(again.unexpected.empty());
    EXPECT_TRUE(again.stale.empty());
}

}  // namespace

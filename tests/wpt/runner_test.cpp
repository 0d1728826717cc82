// The web-platform-tests runner as a whole: its testharnessreport.js writes what the reader reads
// back (run by the engine's test driver with a stand-in document), its server answers over one
// connection as HTTP/1.1 asks, and wpt_runner over the tree
// in tests/wpt/fixture, served on loopback and loaded by the real batch browser, agrees with the
// fixture's expectations; a new failure or a stale entry fails the run, --update-expectations
// rewrites the file, and a page that crashes or hangs fails alone.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "wpt/wpt.h"

namespace {

namespace fs = std::filesystem;

// TAMREL_SOURCE_DIR, like WPT_RUNNER and JS_RUN further down, is a macro that the build has to
// supply. SRC must stay above FIXTURE, because constants in one source file are initialised in the
// order they are written.
const std::string SRC = TAMREL_SOURCE_DIR;
const std::string FIXTURE = SRC + "/tests/wpt/fixture";

// A status of -1 means that no exit code exists: the shell could not be started or was ended by a
// signal.
struct Ran {
    int status = -1;
    std::string out;
};

// Runs the command through the shell and collects standard output and standard error in one
// string. The pipe is read to its end before pclose, since a child with much to say would
// otherwise be cut off. The command is not quoted, so a space in a path splits the argument.
Ran sh(const std::string& cmd) {
    Ran r;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Binary mode keeps the bytes as they are, which the exact comparisons below depend on. Inside
// this namespace read and write hide the POSIX functions of the same names.
std::string read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The stream is a temporary, so the file is flushed and closed by the end of the statement, and a
// command started next sees the full text. An existing file is replaced.
void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string runner(const std::string& args) {
    return std::string(WPT_RUNNER) + " --root " + FIXTURE + " --jobs 2 " + args;
}

// Gives each test a new directory of its own and removes it with its contents afterwards, so
// scripts and edited expectation files do not leak between tests or into the source tree.
class Wpt : public ::testing::Test {
protected:
    void SetUp() override {
        std::string t = (fs::temp_directory_path() / "wpt_runner_test.XXXXXX").string();
        // mkdtemp overwrites the X characters in place, so it needs a writable buffer; tmp is set
        // only once the directory exists.
        ASSERT_NE(mkdtemp(t.data()), nullptr);
        tmp = t;
    }
    void TearDown() override { fs::remove_all(tmp); }
    std::string tmp;
};

TEST_F(Wpt, ReportScriptWritesWhatTheReaderReads) {
    write(tmp + "/shim.js",
          "function Elem() { this.kids = []; this.textContent = ''; }\n"
          "Elem.prototype.setAttribute = function () {};\n"
          "Elem.prototype.appendChild = function (k) { this.kids.push(k); return k; };\n"
          "var body = new Elem();\n"
          "var document = { body: body, documentElement: body, createElementNS: function () { return new Elem(); } };\n"
          "var callback = null;\n"
          "function add_completion_callback(f) { callback = f; }\n");
    // The doubled backslashes leave the escapes for JavaScript to read. The names try what a
    // line-based format could lose: tabs, newlines, trailing spaces, percent signs and surrogates
    // without a partner. The second test has no message at all, which must come back as an empty
    // one.
    write(tmp + "/drive.js",
          "var names = ['plain', '', '-', 'two  spaces ', 'tab\\there', 'new\\nline', '100% %u0041',\n"
          "             '\\u00e9t\\u00e9', '\\u65e5\\u672c', '\\ud83d\\ude00', 'lone \\ud800', '\\udfff', 'q \" \\\\'];\n"
          "var tests = names.map(function (n, i) { return { name: n, status: i % 5, message: i == 1 ? undefined : 'm ' + n }; });\n"
          "callback(tests, { status: 1, message: 'harness\\nmessage' });\n"
          "body.kids[0].kids.forEach(function (d) { print(d.textContent); });\n");
    // The order of the scripts matters: the shim defines the document and add_completion_callback,
    // the report script registers its callback with it, and the driver then calls that callback
    // and prints the lines it produced.
    Ran r = sh(std::string(JS_RUN) + " " + tmp + "/shim.js " + SRC + "/tests/wpt/testharnessreport.js " + tmp +
               "/drive.js");
    ASSERT_EQ(r.status, 0) << r.out;
    wpt::Results res = wpt::read_results(r.out);
    ASSERT_TRUE(res.complete) << r.out << res.damaged;
    EXPECT_EQ(res.harness_status, "ERROR");
    EXPECT_EQ(res.harness_message, "harness\nmessage");
    // The same names in the same order as in drive.js, now as UTF-8 bytes. The surrogate pair
    // becomes one four-byte character, while a lone surrogate keeps a three-byte form, such as ED
    // A0 80 for D800.
    const std::string names[] = {"plain", "", "-", "two  spaces ", "tab\there", "new\nline", "100% %u0041",
                                 "\xC3\xA9t\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80",
                                 "lone \xED\xA0\x80", "\xED\xBF\xBF", "q \" \\"};
    // Indexed by the numeric status that the driver sets to i % 5, so the sixth name is PASS
    // again. The harness has its own numbering: there 1 reads back as ERROR, not FAIL.
    const char* statuses[] = {"PASS", "FAIL", "TIMEOUT", "NOTRUN", "PRECONDITION_FAILED"};
    ASSERT_EQ(res.subtests.size(), std::size(names));
    for (size_t i = 0; i < std::size(names); i++) {
        EXPECT_EQ(res.subtests[i].name, names[i]) << i;
        EXPECT_EQ(res.subtests[i].status, statuses[i % 5]) << i;
        EXPECT_EQ(res.subtests[i].message, i == 1 ? "" : "m " + names[i]) << i;
    }
}

// Two requests on one connection to the runner's server: a generated page, then HEAD of a file.
TEST_F(Wpt, ServerAnswersOverOneConnection) {
    wpt::Server server;
    ASSERT_TRUE(server.start(FIXTURE, "REPORT"));
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(server.port()));
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Both requests go out in one send, so the second may already be waiting while the first is
    // answered. Connection: close on the second matters to this test, because the receive loop
    // below runs until the server closes the connection.
    const std::string req = "GET /script.any.html?v HTTP/1.1\r\nHost: x\r\n\r\n"
                            "HEAD /results.html HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(send(fd, req.data(), req.size(), 0), ssize_t(req.size()));
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0) got.append(buf, size_t(n));
    close(fd);
    server.stop();
    // Searching from position 1 steps over the status line of the first answer and finds that of
    // the second, where the received text is then split.
    size_t second = got.find("HTTP/1.1 200 OK\r\n", 1);
    ASSERT_EQ(got.rfind("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n", 0), 0u) << got;
    ASSERT_NE(second, std::string::npos) << got;
    std::string first = got.substr(0, second), head = got.substr(second);
    EXPECT_NE(first.find("Connection: keep-alive\r\n"), std::string::npos) << first;
    EXPECT_NE(first.find("<title>A script test</title>"), std::string::npos) << first;
    EXPECT_NE(first.find("<script src=\"/script.any.js\"></script>"), std::string::npos) << first;
    // A HEAD answer states the size that GET would send, so the length must equal the file size
    // although no body follows.
    std::string length = "Content-Length: " + std::to_string(read(FIXTURE + "/results.html").size()) + "\r\n";
    EXPECT_NE(head.find("Content-Type: text/html\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find(length), std::string::npos) << head;
    EXPECT_EQ(head.substr(head.size() - 4), "\r\n\r\n") << "HEAD answers without a body:\n" << head;
}

TEST_F(Wpt, FixtureRunAgreesWithItsExpectations) {
    // The run exits with 0 even though four results fail, because each failure is listed in the
    // expectations: 1 deliberate, 2 not built and 1 fault make the 4 listed failures.
    Ran r = sh(runner("--expect=" + FIXTURE + "/expectations.txt"));
    EXPECT_EQ(r.status, 0) << r.out;
    for (const char* line : {
             "\n  /script.any.worker.html  runs in a worker\n",
             "\n  /skipped/green.html  a reftest (rel=match or rel=mismatch)\n",
             "\n  /skipped/handler.html  needs a Python handler (/skipped/echo.py)\n",
             "\n  /skipped/host.sub.html  needs the server's substitution (.sub.)\n",
             "\n  /skipped/in.worker.html  runs in a worker\n",
             "\n  /skipped/press-manual.html  a manual test (-manual)\n",
             "\n  /skipped/secure.https.html  needs HTTPS (.https.)\n",
             "\n(1 deliberate, 2 not built, 1 fault, 0 suite; 0 unexpected failures, 0 stale entries: 4 listed "
             "failures)\n3 passed, 4 failed, 7 skipped\n",
         })
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin\n" << r.out;
    // Each folder has its own line: 3 of 7 is 42.9%, and the 1 skipped page here plus the 6 under
    // /skipped make the 7 of the total.
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  / +3 / +7 +42\.9% +4 failed +1 skipped\n)"))) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\n  /skipped +0 / +0 .* 6 skipped\n)"))) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\ntree " + FIXTURE + ": 4 pages of 4 files run, 7 skipped; "
                                                    "3 passed, 4 failed; [0-9.]+ s\n")))
        << r.out;

    // A PATH keeps the run to its pages: the other pages' entries are not looked at.
    Ran one = sh(runner("--expect=" + FIXTURE + "/expectations.txt results.html"));
    EXPECT_EQ(one.status, 0) << one.out;
    EXPECT_NE(one.out.find("\n2 passed, 2 failed, 0 skipped\n"), std::string::npos) << one.out;
    // A path that matches nothing exits with 2, apart from the 1 that the next test gets for
    // results that disagree with the list.
    EXPECT_EQ(sh(runner("--expect=" + FIXTURE + "/expectations.txt no/such/folder")).status, 2);
}

TEST_F(Wpt, NewFailuresAndStaleEntriesFailTheRunAndUpdateRewritesTheFile) {
    // Works on an edited copy of the fixture's list. Taking out the entry for no-result.html
    // creates one unexpected failure, and the three added lines are each stale for a different
    // reason: a subtest that passes, a page that is skipped and a page that does not exist. The
    // original text and the position of the removed line are kept to build the expected rewrite.
    std::string fixture = read(FIXTURE + "/expectations.txt");
    const std::string no_result = "/no-result.html  not built: a page that writes no whole block of result lines\n";
    size_t at = fixture.find(no_result);
    ASSERT_NE(at, std::string::npos);
    std::string edited = fixture;
    edited.erase(at, no_result.size());
    edited += "/results.html \"passes\"  fault: was wrong once\n/skipped/green.html  suite: a reftest\n"
              "/skipped/vanished.html  fault: a page the tree no longer has\n";
    const std::string file = tmp + "/expectations.txt";
    write(file, edited);

    Ran r = sh(runner("--expect=" + file));
    EXPECT_EQ(r.status, 1) << r.out;
    for (const char* line : {"FAIL /no-result.html: no result: the harness did not complete\n",
                             "STALE /results.html \"passes\": passes, but is listed\n",
                             "STALE /skipped/green.html: listed, but the page is skipped\n",
                             "STALE /skipped/vanished.html: the tree has no such page\n",
                             "; 1 unexpected failures, 3 stale entries: 3 listed failures)\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin\n" << r.out;

    Ran u = sh(runner("--expect=" + file + " --update-expectations"));
    EXPECT_EQ(u.status, 0) << u.out;
    std::string want = fixture;
    // The update drops the three stale lines, keeps the other entries unchanged and puts the new
    // failure where the removed line stood, though with a generated reason. The comparison is
    // exact, so order and spacing count too.
    want.replace(at, no_result.size(), "/no-result.html  fault: unexamined (no result: the harness did not complete)\n");
    EXPECT_EQ(read(file), want);
    EXPECT_EQ(sh(runner("--expect=" + file)).status, 0);
}

TEST_F(Wpt, APageThatCrashesOrHangsFailsAlone) {
    // A stand-in for the browser: results.html crashes, no-result.html hangs, every other page
    // completes with no subtests.
    const std::string fake = tmp + "/fake-browser";
    // The hanging case uses exec so that sleep takes the place of the shell and killing that one
    // process ends it. The other pages write a complete but empty result block to the file named
    // by --text=, as the runner expects from a browser.
    write(fake,
          "#!/bin/sh\n"
          "case \"$1\" in\n"
          "  */results.html) kill -SEGV $$ ;;\n"
          "  */no-result.html) exec sleep 60 ;;\n"
          "esac\n"
          "for a; do case \"$a\" in --text=*) printf 'wptr-begin\\nwptr-end OK - 0\\n' > \"${a#--text=}\" ;; esac; done\n");
    fs::permissions(fake, fs::perms::owner_all);
    // With an empty list no failure is expected, so both broken pages must be reported and the run
    // must exit with 1.
    write(tmp + "/none.txt", "");
    auto start = std::chrono::steady_clock::now();
    Ran r = sh(runner("--expect=" + tmp + "/none.txt --browser=" + fake + " --limit=2"));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("FAIL /results.html: crashed: signal 11"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("FAIL /no-result.html: timed out after 2 s\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n1 passed, 2 failed, 7 skipped\n"), std::string::npos) << r.out;
    // The bound lies well under the 60 seconds of the sleep, so passing it shows that the hanging
    // page was stopped at its 2-second limit and not waited out.
    EXPECT_LT(seconds, 30.0);
}

}  // namespace

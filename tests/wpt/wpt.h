// The pieces of the web-platform-tests runner (wpt_runner.cpp): which files of a tree are test
// pages, the pages the server makes of NAME.any.js and NAME.window.js, the server's answers, the
// result lines the runner's testharnessreport.js writes into the page, and the expectations file.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace wpt {

// ---- Test files

// The "// META: key=value" lines at the head of a .any.js or .window.js file.
struct Meta {
    std::string title;
    bool long_timeout = false;
    std::vector<std::string> scripts;   // in their order
    std::vector<std::string> globals;   // global=window,worker...; empty: the default (window, dedicatedworker)
    std::vector<std::string> variants;  // each "?..." (or "#..."); empty: the page once, as it is
};
Meta parse_meta(const std::string& js);

// The HTML page that runs the script at script_url (an absolute path) in a window: the harness,
// the runner's report, META's scripts in their order, then the test.
std::string wrap_script_test(const std::string& script_url, const Meta& m);

enum class Kind : uint8_t { Harness, Crash, Skip };

// One page the runner loads (a file, or one variant of it).
struct Page {
    std::string id;    // its address below the root: /dom/nodes/Node-cloneNode.html, /x.any.html?1-10
    std::string file;  // the file it comes from, below the root: /x.any.js
    Kind kind = Kind::Harness;
    std::string skip;  // why it is not run (Kind::Skip)
    bool long_timeout = false;
};

// The pages a file of the tree gives: none for support files, references and helpers; path is the
// file's address below the root ("/dom/nodes/x.html"), text its contents.
std::vector<Page> pages_of_file(const std::string& path, const std::string& text);

// ---- The server's answers

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  // Content-Type first
    std::string body;
};

// "Name: value" lines of a .headers file, in order; lines without a colon are left out.
std::vector<std::pair<std::string, std::string>> parse_headers(const std::string& text);
// The media type the server gives a file by its name.
std::string media_type(const std::string& path);

// The answer to GET (or HEAD) of target (path and query) on the tree at root; report_js is the
// runner's own /resources/testharnessreport.js.
Response respond(const std::string& root, const std::string& report_js, const std::string& target);

// Serves a tree on 127.0.0.1 at a port of the system's choosing, a thread a connection.
class Server {
public:
    ~Server();
    bool start(const std::string& root, const std::string& report_js);
    void stop();
    int port() const { return port_; }

private:
    void accept_loop();
    std::string root_, report_js_;
    int fd_ = -1;
    int port_ = 0;
    void* thread_ = nullptr;  // the accept loop's std::thread
};

// ---- Result lines

// testharnessreport.js writes, once the harness completes, one line a record (a block of its own,
// so the page's text keeps it on its own line), fields separated by one space:
//   wptr-begin
//   wptr-test STATUS NAME MESSAGE          one a subtest, in the harness's order
//   wptr-end HARNESS-STATUS MESSAGE COUNT  COUNT: the number of wptr-test lines
// A field holds no white space: a UTF-16 code unit 0x21..0x7E other than '%' stands for itself,
// any other is %XX (below 0x100) or %uXXXX; "-" is the empty string (a lone "-" is %2D). Strings
// are UTF-8 here, lone surrogates as their three-byte form, so that every name comes back whole.
std::string field_encode(const std::string& utf8);
bool field_decode(const std::string& field, std::string& utf8);  // false: not a field

struct Subtest {
    std::string name, status, message;
};

struct Results {
    bool complete = false;   // a whole block was found
    std::string damaged;     // why a block was refused (a count that does not match, a bad field)
    std::string harness_status, harness_message;
    std::vector<Subtest> subtests;
};

// The last whole block of the page's text; none: not complete.
Results read_results(const std::string& text);

// ---- Outcomes

// What a run of the browser on a page gave.
struct Run {
    bool timed_out = false;
    int signal = 0;       // the signal that ended it, 0 for none
    int exit_status = 0;
    std::string text;     // the page's text (--text=FILE), empty when not written
    std::string stderr_tail;
    int limit_s = 0;
};

// A page's outcome: a failure of the page as a whole (empty: none) and its subtests.
struct Outcome {
    std::string page_failure;
    bool page_passed = false;  // a crash test that ended normally
    bool complete = false;     // the subtests are known
    std::vector<Subtest> subtests;
};
Outcome evaluate(const Page& p, const Run& r);

// ---- Expectations

inline constexpr const char* KINDS[] = {"deliberate", "not built", "fault", "suite"};
inline constexpr size_t KIND_COUNT = 4;
// The kind a reason begins with ("fault: ..."); KIND_COUNT for none.
size_t kind_of(const std::string& reason);

// A key names a page (id alone) or one subtest of it (id and the quoted name):
//   /dom/nodes/x.html  not built: ...
//   /dom/nodes/x.html "a \"name\"\twith a tab"  fault: ...
// A name is quoted with \" \\ \n \r \t and \uXXXX (other control characters, lone surrogates).
std::string key_of(const std::string& id);
std::string key_of(const std::string& id, const std::string& name);
std::string quote_name(const std::string& utf8);

struct Expectations {
    std::map<std::string, std::string> reason;  // key -> "kind: reason"
    std::string head;                            // the comment lines at the top, kept on rewrite
};
// Reads the file's text; errors get one line each ("LINE: what").
Expectations parse_expectations(const std::string& text, std::vector<std::string>& errors);
std::string format_expectations(const Expectations& e);

// The run as the expectations see it.
struct PageResult {
    std::string id;
    bool skipped = false;
    bool complete = false;                           // its subtests are known
    std::string page_failure;                        // empty: none
    std::map<std::string, std::string> failing;      // subtest name -> "STATUS: message"
    std::set<std::string> passing;                   // subtest names
};

struct Diff {
    std::vector<std::pair<std::string, std::string>> unexpected;  // key, what failed
    std::vector<std::pair<std::string, std::string>> stale;       // key, why it is stale
    size_t listed = 0;                                            // failures with an entry
    size_t by_kind[KIND_COUNT] = {};
};
// scope: the folders the run went through ("/dom/nodes/"): an entry of a page in one of them that
// the run did not meet is stale too (the page is gone from the tree).
Diff diff(const Expectations& e, const std::vector<PageResult>& run, const std::vector<std::string>& scope = {});

// The file anew: failures keep their reasons, new ones "fault: unexamined (what failed)"; stale
// entries leave; entries this run did not look at stay.
Expectations update(const Expectations& e, const std::vector<PageResult>& run,
                    const std::vector<std::string>& scope = {});

}  // namespace wpt

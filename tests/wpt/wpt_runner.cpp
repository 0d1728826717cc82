// The web-platform-tests runner.
//
//   wpt_runner [--root DIR]... [--jobs N] [--expect=FILE] [--update-expectations] [--browser=PATH]
//              [--limit=SEC] [--verbose] [PATH...]
//
// Each tree (--root DIR, else ../shared/testdata/wpt and then ../shared/testdata/wpt-2018 beside
// the checkout) is served as its own site root on 127.0.0.1 at a port of the system's choosing,
// with the runner's own /resources/testharnessreport.js (tests/wpt/testharnessreport.js) and the
// pages made of NAME.any.js and NAME.window.js (wpt.h). PATH is a folder or file below the root
// (dom/nodes); none: the whole tree. A PATH a tree lacks is left out there, one that no tree has
// is an error.
//
// Every page runs in a batch render of the browser itself (tamrel URL - 0 OUT.ppm --text=FILE),
// a process of its own with a HOME of its own: the load, the parser and the script host a window
// uses, and a crash or a hang ends only that page. The batch render is the browser's run function,
// which owns the process (the collected heap, signals, the profile, the surface) and ends with it,
// so it is not called in-process; a start costs some 60 ms, small beside a test's scripts. The page's text after the load holds the result
// lines testharnessreport.js wrote (wpt.h); a page without a whole block of them has no result,
// which is one failure of the page. A page has the harness's time-out (10 s, 60 s for
// timeout=long) and a few seconds for the start and the text on top (--limit=SEC sets one limit
// for every page instead); then it is killed and fails.
// Crash tests (-crash. in the name) pass when the browser ends normally.
//
// The expectations file (tests/wpt/expectations.txt; wpt.h has its format) lists every failure: a
// page as a whole (no result, a crash, a harness error) or one subtest, each with its kind and
// reason. An unlisted failure and a stale entry (listed, but passing, skipped, a subtest the page
// no longer has, or a page gone from a folder the run went through) fail the run (exit status 1). --update-expectations writes the file anew
// instead: reasons of failures kept, new failures "fault: unexamined (...)" for someone to look
// into, stale entries gone.
//
// The output: FAIL and STALE lines, the skipped pages with their reasons, passed / failed /
// skipped per folder, a line a tree, and last "N passed, M failed, K skipped" (subtests, failures
// of pages as a whole, and crash tests; skipped pages).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "wpt/wpt.h"

#ifndef TAMREL_SOURCE_DIR
#define TAMREL_SOURCE_DIR "."
#endif
#ifndef TAMREL_BROWSER
#define TAMREL_BROWSER "build/rel/tamrel"
#endif

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int HARNESS_TIMEOUT_S = 10;
constexpr int HARNESS_LONG_TIMEOUT_S = 60;
constexpr int GRACE_S = 5;  // the browser's start and the text's write, on top of the harness's time

struct Options {
    std::vector<std::string> roots;
    int jobs = 0;
    std::string expect = TAMREL_SOURCE_DIR "/tests/wpt/expectations.txt";
    std::string browser = TAMREL_BROWSER;
    std::string report = TAMREL_SOURCE_DIR "/tests/wpt/testharnessreport.js";
    bool update = false, verbose = false;
    int limit = 0;  // seconds a page; 0: the harness's time-out and GRACE_S
    std::vector<std::string> paths;
};

Options g_opt;

bool read_file(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    out = s.str();
    return true;
}

bool page_source(const fs::path& p) {
    static const char* const exts[] = {".html", ".htm", ".xhtml", ".xht", ".svg", ".js"};
    std::string e = p.extension().string();
    return std::find(std::begin(exts), std::end(exts), e) != std::end(exts);
}

// The files below the root that PATH names (a folder: every page source in it), as addresses
// below the root; only: the page ids to keep when PATH names a generated page (x.any.html);
// folders: the folders gone through ("/dom/nodes/").
bool files_of(const std::string& root, std::string rel, std::vector<std::string>& out, std::set<std::string>& only,
              std::set<std::string>& folders) {
    while (!rel.empty() && rel[0] == '/') rel.erase(0, 1);
    while (!rel.empty() && rel.back() == '/') rel.pop_back();
    fs::path full = fs::path(root) / rel;
    std::error_code ec;
    if (fs::is_directory(full, ec)) {
        folders.insert(rel.empty() ? "/" : "/" + rel + "/");
        for (auto it = fs::recursive_directory_iterator(full, fs::directory_options::skip_permission_denied, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) break;
            std::string at = "/" + fs::relative(it->path(), root, ec).generic_string();
            if (it->is_directory(ec)) folders.insert(at + "/");
            else if (it->is_regular_file(ec) && page_source(it->path())) out.push_back(at);
        }
        return true;
    }
    if (fs::is_regular_file(full, ec)) {
        out.push_back("/" + fs::path(rel).generic_string());
        return true;
    }
    // A page the server makes: NAME.any.html, NAME.any.worker.html, NAME.window.html.
    for (const char* tail : {".any.html", ".window.html", ".worker.html", ".sharedworker.html",
                             ".serviceworker.html"}) {
        std::string t = tail;
        if (rel.size() <= t.size() || rel.compare(rel.size() - t.size(), t.size(), t) != 0) continue;
        std::string stem = rel.substr(0, rel.size() - t.size());
        std::string src = t == ".window.html" ? stem + ".window.js" : stem + ".any.js";
        if (t == ".worker.html" && !fs::is_regular_file(fs::path(root) / src)) src = stem + ".worker.js";
        if (fs::is_regular_file(fs::path(root) / src)) {
            out.push_back("/" + src);
            only.insert("/" + rel);
            return true;
        }
    }
    return false;
}

// ---- One page in the browser

struct Slot {
    std::string dir;  // home/, out.ppm, text.txt, err.txt
};

std::string last_line(const std::string& text) {
    std::istringstream in(text);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty() && line.rfind("tamrel: wrote ", 0) != 0) last = line;
    return last.size() > 200 ? last.substr(0, 200) + "..." : last;
}

wpt::Run run_page(const Slot& slot, const std::string& url, int limit_s) {
    wpt::Run r;
    r.limit_s = limit_s;
    std::string text_path = slot.dir + "/text.txt", err_path = slot.dir + "/err.txt";
    std::error_code ec;
    fs::remove(text_path, ec);
    std::vector<std::string> args = {g_opt.browser, url, "-", "0", slot.dir + "/out.ppm", "--text=" + text_path,
                                     "--update=a", "--groesse=800x600"};
    std::vector<std::string> env;
    for (char** e = environ; *e; e++)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "HOME=", 5) != 0) env.push_back(*e);
    env.push_back("HOME=" + slot.dir + "/home");
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t at;
    posix_spawnattr_init(&at);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&at, &none);
    posix_spawnattr_setpgroup(&at, 0);  // its own group, so a kill reaches what it starts too
    posix_spawnattr_setflags(&at, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    pid_t pid;
    int rc = posix_spawn(&pid, g_opt.browser.c_str(), &fa, &at, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&at);
    if (rc != 0) {
        r.exit_status = 127;
        r.stderr_tail = "cannot start " + g_opt.browser + ": " + std::strerror(rc);
        return r;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_s);
    int st = 0;
    while (true) {
        pid_t w = waitpid(pid, &st, WNOHANG);
        if (w == pid) break;
        if (w < 0 && errno != EINTR) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            r.timed_out = true;
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    kill(-pid, SIGKILL);  // anything the page's run left behind in its group
    if (!r.timed_out) {
        if (WIFSIGNALED(st)) r.signal = WTERMSIG(st);
        else if (WIFEXITED(st)) r.exit_status = WEXITSTATUS(st);
    }
    (void)read_file(text_path, r.text);
    std::string err;
    if (read_file(err_path, err)) r.stderr_tail = last_line(err);
    return r;
}

// ---- One tree

struct TreeRun {
    std::string root;
    std::vector<wpt::Page> pages;
    std::vector<wpt::Outcome> outcomes;  // by page; empty for skipped ones
    size_t files = 0;
    double seconds = 0;
};

// False when the server cannot start.
bool run_tree(TreeRun& t, const std::vector<std::string>& files, const std::set<std::string>& only,
              const std::string& report_js, const std::vector<Slot>& slots) {
    auto start = std::chrono::steady_clock::now();
    std::set<std::string> sources;
    for (const std::string& f : files) {
        std::string text;
        if (!read_file(t.root + f, text)) continue;
        for (wpt::Page& p : wpt::pages_of_file(f, text)) {
            if (!only.empty() && !only.count(p.id.substr(0, p.id.find_first_of("?#")))) continue;
            if (p.kind != wpt::Kind::Skip) sources.insert(p.file);
            t.pages.push_back(std::move(p));
        }
    }
    t.files = sources.size();
    t.outcomes.resize(t.pages.size());
    wpt::Server server;
    if (!server.start(t.root, report_js)) {
        std::fprintf(stderr, "wpt_runner: cannot listen on 127.0.0.1: %s\n", std::strerror(errno));
        return false;
    }
    const std::string origin = "http://127.0.0.1:" + std::to_string(server.port());
    std::atomic<size_t> next{0};
    std::mutex out_mu;
    auto work = [&](const Slot& slot) {
        while (true) {
            size_t i = next++;
            if (i >= t.pages.size()) return;
            const wpt::Page& p = t.pages[i];
            if (p.kind == wpt::Kind::Skip) continue;
            int limit = g_opt.limit ? g_opt.limit
                                    : (p.long_timeout ? HARNESS_LONG_TIMEOUT_S : HARNESS_TIMEOUT_S) + GRACE_S;
            wpt::Run r = run_page(slot, origin + p.id, limit);
            t.outcomes[i] = wpt::evaluate(p, r);
            if (g_opt.verbose) {
                std::lock_guard<std::mutex> lock(out_mu);
                const wpt::Outcome& o = t.outcomes[i];
                std::printf("ran %s: %s\n", p.id.c_str(),
                            !o.page_failure.empty() ? o.page_failure.c_str()
                            : o.complete ? (std::to_string(o.subtests.size()) + " subtests").c_str()
                                         : "passed");
                std::fflush(stdout);
            }
        }
    };
    std::vector<std::thread> threads;
    for (const Slot& s : slots) threads.emplace_back(work, std::cref(s));
    for (auto& th : threads) th.join();
    server.stop();
    t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return true;
}

bool arg_value(const char* a, const char* name, std::string& out) {
    size_t n = std::strlen(name);
    if (std::strncmp(a, name, n) != 0) return false;
    out = a + n;
    return true;
}

int usage() {
    std::fprintf(stderr,
                 "usage: wpt_runner [--root DIR]... [--jobs N] [--expect=FILE] [--update-expectations]\n"
                 "                  [--browser=PATH] [--limit=SEC] [--verbose] [PATH...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string v;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (std::strcmp(a, "--root") == 0 && i + 1 < argc) g_opt.roots.push_back(argv[++i]);
        else if (arg_value(a, "--root=", v)) g_opt.roots.push_back(v);
        else if (std::strcmp(a, "--jobs") == 0 && i + 1 < argc) g_opt.jobs = std::atoi(argv[++i]);
        else if (arg_value(a, "--jobs=", v)) g_opt.jobs = std::atoi(v.c_str());
        else if (arg_value(a, "--expect=", g_opt.expect) || arg_value(a, "--browser=", g_opt.browser)) continue;
        else if (arg_value(a, "--limit=", v)) g_opt.limit = std::max(1, std::atoi(v.c_str()));
        else if (std::strcmp(a, "--update-expectations") == 0) g_opt.update = true;
        else if (std::strcmp(a, "--verbose") == 0) g_opt.verbose = true;
        else if (a[0] == '-') return usage();
        else g_opt.paths.push_back(a);
    }
    if (g_opt.roots.empty())
        for (const char* tree : {"wpt", "wpt-2018"})
            g_opt.roots.push_back(std::string(TAMREL_SOURCE_DIR) + "/../shared/testdata/" + tree);
    if (g_opt.jobs <= 0) g_opt.jobs = int(std::max(1u, std::thread::hardware_concurrency()));
    auto t_start = std::chrono::steady_clock::now();

    std::string report_js, expect_text;
    if (!read_file(g_opt.report, report_js)) {
        std::fprintf(stderr, "wpt_runner: cannot read %s\n", g_opt.report.c_str());
        return 2;
    }
    if (!read_file(g_opt.expect, expect_text) && !g_opt.update) {
        std::fprintf(stderr, "wpt_runner: cannot read %s\n", g_opt.expect.c_str());
        return 2;
    }
    std::vector<std::string> errors;
    wpt::Expectations expect = wpt::parse_expectations(expect_text, errors);
    for (const std::string& e : errors) std::fprintf(stderr, "%s:%s\n", g_opt.expect.c_str(), e.c_str());
    if (!errors.empty()) return 2;
    if (::access(g_opt.browser.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "wpt_runner: no browser at %s\n", g_opt.browser.c_str());
        return 2;
    }

    // The files of each tree; a PATH must be found in at least one.
    std::vector<std::vector<std::string>> files(g_opt.roots.size());
    std::vector<std::set<std::string>> only(g_opt.roots.size());
    std::set<std::string> walked;
    for (size_t r = 0; r < g_opt.roots.size(); r++) {
        std::error_code ec;
        if (!fs::is_directory(fs::path(g_opt.roots[r]) / "resources", ec)) {
            std::fprintf(stderr, "wpt_runner: %s holds no resources folder\n", g_opt.roots[r].c_str());
            return 2;
        }
        g_opt.roots[r] = fs::canonical(g_opt.roots[r], ec).string();
    }
    std::vector<std::string> paths = g_opt.paths.empty() ? std::vector<std::string>{""} : g_opt.paths;
    for (const std::string& p : paths) {
        bool found = false;
        for (size_t r = 0; r < g_opt.roots.size(); r++)
            found |= files_of(g_opt.roots[r], p, files[r], only[r], walked);
        if (!found) {
            std::fprintf(stderr, "wpt_runner: no tree holds %s\n", p.c_str());
            return 2;
        }
    }

    std::vector<Slot> slots(size_t(g_opt.jobs));
    std::string tmp_base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    std::string tmpl = tmp_base + "/wpt_runner.XXXXXX";
    if (!::mkdtemp(tmpl.data())) {
        std::fprintf(stderr, "wpt_runner: cannot make a folder in %s\n", tmp_base.c_str());
        return 2;
    }
    for (size_t s = 0; s < slots.size(); s++) {
        slots[s].dir = tmpl + "/" + std::to_string(s);
        fs::create_directories(slots[s].dir + "/home");
    }

    std::vector<TreeRun> trees(g_opt.roots.size());
    for (size_t r = 0; r < g_opt.roots.size(); r++) {
        std::sort(files[r].begin(), files[r].end());
        files[r].erase(std::unique(files[r].begin(), files[r].end()), files[r].end());
        trees[r].root = g_opt.roots[r];
        if (!run_tree(trees[r], files[r], only[r], report_js, slots)) return 2;
    }
    std::error_code ec;
    fs::remove_all(tmpl, ec);

    // The results as the expectations see them, and the counts.
    struct Count {
        size_t pass = 0, fail = 0, skip = 0;
    };
    std::map<std::string, Count> folders;
    std::vector<wpt::PageResult> results;
    std::vector<std::string> skip_lines, tree_lines;
    size_t passed = 0, failed = 0, skipped = 0;
    for (const TreeRun& t : trees) {
        size_t t_pass = 0, t_fail = 0, t_skip = 0, t_run = 0;
        for (size_t i = 0; i < t.pages.size(); i++) {
            const wpt::Page& p = t.pages[i];
            std::string folder = p.file.substr(0, p.file.rfind('/'));
            Count& c = folders[folder.empty() ? "/" : folder];
            wpt::PageResult pr;
            pr.id = p.id;
            if (p.kind == wpt::Kind::Skip) {
                pr.skipped = true;
                c.skip++;
                t_skip++;
                skip_lines.push_back("  " + p.id + "  " + p.skip);
                results.push_back(pr);
                continue;
            }
            t_run++;
            const wpt::Outcome& o = t.outcomes[i];
            pr.complete = o.complete;
            pr.page_failure = o.page_failure;
            size_t ok = o.page_passed ? 1 : 0, bad = o.page_failure.empty() ? 0 : 1;
            for (const wpt::Subtest& s : o.subtests) {
                if (s.status == "PASS") {
                    pr.passing.insert(s.name);
                    ok++;
                } else {
                    pr.failing[s.name] = s.status + (s.message.empty() ? "" : ": " + s.message);
                    bad++;
                }
            }
            c.pass += ok;
            c.fail += bad;
            t_pass += ok;
            t_fail += bad;
            results.push_back(pr);
        }
        passed += t_pass;
        failed += t_fail;
        skipped += t_skip;
        char line[512];
        std::snprintf(line, sizeof line, "tree %s: %zu pages of %zu files run, %zu skipped; %zu passed, %zu failed; %.1f s",
                      t.root.c_str(), t_run, t.files, t_skip, t_pass, t_fail, t.seconds);
        tree_lines.push_back(line);
    }

    const std::vector<std::string> scope(walked.begin(), walked.end());
    wpt::Diff d = wpt::diff(expect, results, scope);
    for (const auto& [k, what] : d.unexpected) std::printf("FAIL %s: %s\n", k.c_str(), what.c_str());
    for (const auto& [k, why] : d.stale) std::printf("STALE %s: %s\n", k.c_str(), why.c_str());
    std::printf("skipped:\n");
    for (const std::string& s : skip_lines) std::printf("%s\n", s.c_str());
    std::map<std::string, size_t> by_reason;  // the reasons without their particulars
    for (const TreeRun& t : trees)
        for (const wpt::Page& p : t.pages)
            if (p.kind == wpt::Kind::Skip) by_reason[p.skip.substr(0, p.skip.find(" ("))]++;
    std::string reasons;
    for (const auto& [why, n] : by_reason) reasons += (reasons.empty() ? "" : ", ") + std::to_string(n) + " " + why;
    std::printf("skipped pages by reason: %s\n", reasons.empty() ? "none" : reasons.c_str());
    std::printf("by folder (passed / run, failed, skipped pages):\n");
    int width = 40;
    for (const auto& [k, c] : folders) width = std::max(width, int(k.size()));
    for (const auto& [k, c] : folders) {
        size_t run = c.pass + c.fail;
        std::printf("  %-*s %6zu / %6zu  %5.1f%%  %6zu failed  %4zu skipped\n", width, k.c_str(), c.pass, run,
                    run ? 100.0 * double(c.pass) / double(run) : 0.0, c.fail, c.skip);
    }
    for (const std::string& l : tree_lines) std::printf("%s\n", l.c_str());
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t_start).count();
    std::printf("run time %.1f s (%d jobs)\n", wall, g_opt.jobs);
    if (g_opt.update) {
        wpt::Expectations next = wpt::update(expect, results, scope);
        std::ofstream f(g_opt.expect, std::ios::binary | std::ios::trunc);
        f << wpt::format_expectations(next);
        if (!f) {
            std::fprintf(stderr, "wpt_runner: cannot write %s\n", g_opt.expect.c_str());
            return 2;
        }
        std::printf("wrote %s (%zu entries)\n", g_opt.expect.c_str(), next.reason.size());
    }
    std::string by_kind;
    for (size_t k = 0; k < wpt::KIND_COUNT; k++)
        by_kind += (k ? ", " : "") + std::to_string(d.by_kind[k]) + " " + wpt::KINDS[k];
    std::printf("(%s; %zu unexpected failures, %zu stale entries: %zu listed failures)\n", by_kind.c_str(),
                d.unexpected.size(), d.stale.size(), d.listed);
    std::printf("%zu passed, %zu failed, %zu skipped\n", passed, failed, skipped);
    if (g_opt.update) return 0;
    return d.unexpected.empty() && d.stale.empty() ? 0 : 1;
}

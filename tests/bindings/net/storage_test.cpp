// localStorage and sessionStorage from script: the items, the Storage object's own properties,
// the errors, the byte limit, the file form, and the items kept across documents and restarts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "bindings/net/net.h"
#include "bindings/page_bed.h"
#include "shell/skriptwelt.h"

namespace {

using page_bed::Page;

// One script and the text its completion value must have, compared exactly.
struct Case {
    const char* script;
    const char* want;
};

// The cases share the page and its stores, so each one builds on the items the earlier ones left.
// A mismatch does not stop the loop, so after several failures the first one reported is the one
// to look at.
void run_cases(Page& p, const Case* cases, size_t n) {
    for (size_t i = 0; i < n; i++) EXPECT_EQ(p.eval(cases[i].script), cases[i].want) << cases[i].script;
}

TEST(WebStorage, ItemsAndOwnProperties) {
    Page p;
    ASSERT_TRUE(p.load("<p>x</p>", "http://items.test/a.html"));
    // The order matters. Assigning length stores an item of that name and leaves the count alone,
    // hence "4:7" with a, b, c and length. After b and a are gone the items are c, length and
    // getItem, yet Object.keys shows only c, because the other two names are taken by the
    // prototype. So key(NaN) reads index 0 and gives c, while key(1.9) is cut to index 1 and gives
    // length.
    const Case cases[] = {
        {"localStorage === localStorage && localStorage !== sessionStorage", "true"},
        {"Object.prototype.toString.call(localStorage) !== '' && localStorage instanceof Storage", "true"},
        {"localStorage.setItem('a', 1); localStorage.setItem('b', 'x'); localStorage.a + typeof localStorage.a", "1string"},
        {"sessionStorage.getItem('a')", "null"},
        {"Object.keys(localStorage).join()", "a,b"},
        {"localStorage.c = {toString() { return 'obj'; }}; localStorage.getItem('c')", "obj"},
        {"localStorage.setItem('a', 'again'); Object.keys(localStorage).join()", "a,b,c"},
        {"localStorage.length = 7; localStorage.length + ':' + localStorage.getItem('length')", "4:7"},
        {"localStorage.setItem('getItem', 'v'); typeof localStorage.getItem + localStorage.getItem('getItem')", "functionv"},
        {"delete localStorage.b; localStorage.getItem('b') + ':' + localStorage.length", "null:4"},
        {"'b' in localStorage", "false"},
        {"localStorage.removeItem('a'); localStorage.a + ':' + Object.keys(localStorage).join()", "undefined:c"},
        {"localStorage.key(NaN) + localStorage.key(-1) + localStorage.key(Infinity) + localStorage.key(1.9)",
         "cnullnulllength"},
        {"localStorage.clear(); localStorage.length + Object.keys(localStorage).join()", "0"},
        {"localStorage[0] = 'zero'; localStorage.getItem('0') + localStorage[0]", "zerozero"},
        // A name the prototype takes hides the item; no own property of it is left behind.
        {"localStorage.p = 1; Storage.prototype.p = 'proto'; localStorage.clear(); localStorage.p = 2; "
         "var r = localStorage.p + Object.keys(localStorage).join() + localStorage.getItem('p'); "
         "delete Storage.prototype.p; r",
         "proto2"},
    };
    run_cases(p, cases, sizeof cases / sizeof cases[0]);
}

TEST(WebStorage, ErrorsAndLimit) {
    Page p;
    ASSERT_TRUE(p.load("<p>x</p>", "http://limit.test/a.html"));
    // The limit is 5242880 bytes, so the key k and 5242879 letters fill it exactly. The key j with
    // an empty value then needs one byte too many, while an empty key with an empty value needs
    // none and is stored. An é takes two bytes: 2621439 of them and the key make 5242879 and fit,
    // 2621440 make 5242881 and do not. The last case fills both stores, which shows that each has
    // a limit of its own.
    const Case cases[] = {
        {"try { Storage.prototype.getItem.call({}, 'a'); } catch (e) { e.constructor.name + ': ' + e.message }",
         "TypeError: dies ist kein Storage-Objekt"},
        {"try { localStorage.key(); } catch (e) { e.message }", "key() braucht einen Zahlenwert"},
        {"try { localStorage.getItem(); } catch (e) { e.message }", "diese Methode braucht ein Argument"},
        {"try { localStorage.setItem('a'); } catch (e) { e.message }", "setItem() braucht zwei Argumente"},
        // Exactly 5 MiB of key and value bytes is allowed; one byte more is not.
        {"localStorage.setItem('k', 'x'.repeat(5242880 - 1)); localStorage.length", "1"},
        {"try { localStorage.setItem('j', ''); 'stored' } catch (e) { e.name + ' ' + e.code }",
         "QuotaExceededError 22"},
        {"localStorage.setItem('', ''); localStorage.length", "2"},
        {"try { localStorage.m = 'y'; } catch (e) { e.name + ':' + localStorage.getItem('m') }",
         "QuotaExceededError:null"},
        // Replacing by a value of the same length or shorter is accepted; multi-byte text counts bytes.
        {"localStorage.setItem('k', 'y'.repeat(5242880 - 1)); localStorage.setItem('k', 'é'); localStorage.getItem('k')",
         "é"},
        {"localStorage.setItem('k', 'é'.repeat(2621439)); try { localStorage.setItem('k', 'é'.repeat(2621440)); } "
         "catch (e) { e.name }",
         "QuotaExceededError"},
        {"localStorage.clear(); sessionStorage.setItem('s', 'x'.repeat(5242879)); localStorage.setItem('l', "
         "'x'.repeat(5242879)); localStorage.length + sessionStorage.length",
         "2"},
    };
    run_cases(p, cases, sizeof cases / sizeof cases[0]);
}

TEST(WebStorage, EventsReachTheOtherDocumentsOnly) {
    Page p;
    // The first frame has no src and shares the origin of the page, so it gets the events; the
    // second belongs to another origin. The listener is written in the top window's script, so the
    // localStorage it names is the top window's, and what it writes there is again a change the
    // frame hears about.
    ASSERT_TRUE(p.load("<iframe></iframe><iframe src='http://elsewhere.test/'></iframe><script>var seen = 0, log = [];"
                       "addEventListener('storage', function () { seen++; });"
                       "frames[0].addEventListener('storage', function (e) {"
                       "  log.push([e.key, e.oldValue, e.newValue, e.url, e.storageArea === localStorage].join());"
                       "  if (e.newValue === 'again') localStorage.setItem('b', 'loop' + log.length); });"
                       "</script>",
                       "http://events.test/a.html"));
    // Nothing at the window that made the changes, and nothing before the tasks run.
    EXPECT_EQ(p.eval("localStorage.setItem('a', '1'); localStorage.setItem('a', '1'); localStorage.setItem('a', '2');"
                     "localStorage.removeItem('a'); localStorage.removeItem('none'); localStorage.x = 'p';"
                     "localStorage.clear(); localStorage.clear(); sessionStorage.setItem('s', 'v'); seen + ':' + log.length"),
              "0:0");
    (void)script::machine_tick(*p.m, 1, 100);
    // Nine calls give six events. Setting a to the value it already has, removing a missing key
    // and clearing an empty store report nothing. The join turns null into empty text, so the
    // clear shows as three empty fields before the url. The session item is reported too, with
    // false for the comparison with localStorage.
    EXPECT_EQ(p.eval("seen + '|' + log.join('|')"),
              "0|a,,1,http://events.test/a.html,true|a,1,2,http://events.test/a.html,true|"
              "a,2,,http://events.test/a.html,true|x,,p,http://events.test/a.html,true|"
              ",,,http://events.test/a.html,true|s,,v,http://events.test/a.html,false");
    // A listener that changes the storage again queues the next event; it does not nest.
    EXPECT_EQ(p.eval("log = []; localStorage.setItem('b', 'again'); log.length"), "0");
    (void)script::machine_tick(*p.m, 1, 100);
    (void)script::machine_tick(*p.m, 1, 100);
    // The first event makes the listener write loop1, as the log then holds one entry. The second
    // event carries loop1 and not again, so the chain ends there.
    EXPECT_EQ(p.eval("log.join('|')"), "b,,again,http://events.test/a.html,true|b,again,loop1,http://events.test/a.html,true");
}

TEST(WebStorage, TenThousandKeysRemovedInOrderAndOutOfIt) {
    Page p;
    ASSERT_TRUE(p.load("<p>x</p>", "http://many.test/a.html"));
    // Fewer keys where every allocation collects or the sanitizers slow the script down.
    const int n = gc::stress() || page_bed::slow_build() ? 2000 : 10000;
    // The expected text is built from n, so the same script serves both sizes. n must be even: the
    // removal of every second key leaves n / 2 items, and for 10000 the first is k1 and the one at
    // index 4999 is k9999.
    const std::string ns = std::to_string(n), half = std::to_string(n / 2);
    EXPECT_EQ(p.eval("var n = " + ns + "; for (var i = 0; i < n; i++) localStorage.setItem('k' + i, 'v' + i); "
                     "for (var i = 0; i < n; i += 2) localStorage.removeItem('k' + i); "
                     "localStorage.length + ' ' + localStorage.key(0) + ' ' + localStorage.key(n / 2 - 1) + ' ' + "
                     "localStorage.getItem('k' + (n - 1)) + ' ' + Object.keys(localStorage).length"),
              half + " k1 k" + std::to_string(n - 1) + " v" + std::to_string(n - 1) + " " + half);
    // This removes the first key each time until none is left. The item z added afterwards shows
    // that the emptied store still takes items and counts them from index 0.
    EXPECT_EQ(p.eval("while (localStorage.length) localStorage.removeItem(localStorage.key(0)); "
                     "localStorage.setItem('z', '1'); localStorage.key(0) + localStorage.length"),
              "z1");
}

// ---- The file form

std::string temp_dir() {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char t[] = "/tmp/wstore_XXXXXX";
    const char* d = mkdtemp(t);
    // d points into the local array, and the conversion to the returned string copies it before
    // the array goes away. A failure gives an empty string, which the callers assert against
    // before they use the path.
    return d ? d : "";
}

// A file that cannot be opened reads as empty text, so a missing file shows up as a failed
// comparison in the test.
std::string read_all(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The old content of the file is replaced. The stream is flushed and closed when it goes out of
// scope, so the bytes are in the file by the time a caller has it loaded.
void write_all(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

TEST(WebStorage, FileFormRecordsAndCheckedLengths) {
    const std::string ok = "xxR 1 1 1\nabc\nR 8 1 2\nhttp://aabc\n";
    const auto* b = reinterpret_cast<const uint8_t*>(ok.data());
    EXPECT_EQ(netjs::image_ok(b, ok.size()), 1);
    // rec_next reads at pos and moves it past the record. Once pos equals the size, the next call
    // answers REC_END and not an error, which is how a reader knows the image ended on a record
    // boundary.
    uint64_t pos = 0;
    netjs::StoreRec r{};
    ASSERT_EQ(netjs::rec_next(b, ok.size(), &pos, r), netjs::REC_OK);
    // The fields of a record are pointers with separate lengths, not terminated strings, so the
    // length has to be passed along.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.origin), r.on), "a");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.value), r.vn), "c");
    ASSERT_EQ(netjs::rec_next(b, ok.size(), &pos, r), netjs::REC_OK);
    EXPECT_EQ(pos, ok.size());
    EXPECT_EQ(netjs::rec_next(b, ok.size(), &pos, r), netjs::REC_END);
    // Lengths that would wrap round when added, run past the end, or overflow their digits.
    const char* bad[] = {
        "R 18446744073709551615 1 1\nabc\n",
        "R 1 18446744073709551615 18446744073709551615\nabc\n",
        "R 1 1 5\nabc\n",
        "R 99999999999999999999 0 0\n\n",
        "R 1 1\nab\n",
        "R 1 1 1 abc\n",
    };
    // In the first text the lengths add up to 1 in 64 bits, which would seem to fit, so they have
    // to be checked without trusting a sum. The third asks for seven bytes where four follow. The
    // last two have a length too few and a space where the newline belongs.
    for (const char* t : bad) EXPECT_EQ(netjs::image_ok(reinterpret_cast<const uint8_t*>(t), std::strlen(t)), 0) << t;
}

TEST(WebStorage, SaveAndLoadTheLocalStores) {
    const std::string dir = temp_dir();
    ASSERT_FALSE(dir.empty());
    const std::string file = dir + "/saved";
    {
        Page p;
        ASSERT_TRUE(p.load("<p>x</p>", "http://save.test:8080/a.html"));
        // The session item is there to show that the save leaves it out. The second key and value
        // are multi-byte text, which makes the lengths in the file differ from those a script
        // sees.
        EXPECT_EQ(p.eval("localStorage.setItem('a', 'bc'); localStorage.setItem('é', '\\u{1F600}'); "
                         "sessionStorage.setItem('s', 'no'); 1"),
                  "1");
        EXPECT_EQ(netjs::netz_storage_save(p.m->netz, file.c_str()), 1);
    }
    EXPECT_EQ(read_all(file), "R 21 1 2\nhttp://save.test:8080abc\nR 21 2 4\nhttp://save.test:8080\xC3\xA9\xF0\x9F\x98\x80\n");
    Page q;
    ASSERT_TRUE(q.load("<p>x</p>", "http://save.test:8080/b.html"));
    // The result answers two questions: the status tells whether the call itself worked, the value
    // whether the file was accepted. A damaged file further down therefore gives STATUS_OK with
    // the value 0.
    Result<uint8_t> r = netjs::netz_storage_load(q.m->netz, q.m->realm, file.c_str());
    ASSERT_EQ(r.status, STATUS_OK);
    EXPECT_EQ(r.value, 1);
    // The text is the count 2, the first key a, its value bc and the length 2 of the emoji, which
    // is two UTF-16 units in script although it took four bytes in the file.
    EXPECT_EQ(q.eval("localStorage.length + localStorage.key(0) + localStorage.getItem('a') + "
                     "localStorage.getItem('\\u00e9').length"),
              "2abc2");
    // A damaged file is refused whole: nothing of it is loaded.
    write_all(file, "R 21 1 2\nhttp://save.test:8080abc\nR 21 1 4000000000\nhttp://save.test:8080ab");
    Page z;
    ASSERT_TRUE(z.load("<p>x</p>", "http://save.test:8080/c.html"));
    // The first record of this file is well formed and only the second claims 4000000000 bytes.
    // The empty store below shows that the good record is not taken either.
    r = netjs::netz_storage_load(z.m->netz, z.m->realm, file.c_str());
    EXPECT_EQ(r.status, STATUS_OK);
    EXPECT_EQ(r.value, 0);
    EXPECT_EQ(z.eval("localStorage.length"), "0");
}

// ---- Kept above the documents

uint64_t g_tab = 0;

TEST(WebStorage, KeptAcrossDocumentsTabsAndRestarts) {
    const std::string dir = temp_dir();
    ASSERT_FALSE(dir.empty());
    tamrel_app::skriptwelt_speicher(dir.c_str());
    // The lambda captures nothing and reads the global g_tab, so the test switches tabs by
    // changing that variable before it loads the next document.
    tamrel_app::skriptwelt_reiter_quelle([]() -> uint64_t { return g_tab; });
    Page p;
    g_tab = 0;
    ASSERT_TRUE(p.load("<script>localStorage.setItem('theme', 'dark'); sessionStorage.setItem('step', '2');</script>",
                       "http://theme.test/page.html"));
    // The end of the task wrote the file.
    EXPECT_NE(read_all(dir + "/webspeicher").find("theme"), std::string::npos);
    // A navigation in the same tab: both kinds are there.
    ASSERT_TRUE(p.load("<p>x</p>", "http://theme.test/other.html"));
    // The empty string in front makes the additions text. Without it two missing items would give
    // null + null, which is 0 in script and not "nullnull".
    EXPECT_EQ(p.eval("'' + localStorage.getItem('theme') + sessionStorage.getItem('step')"), "dark2");
    // Another origin sees neither.
    ASSERT_TRUE(p.load("<p>x</p>", "http://other.test/page.html"));
    EXPECT_EQ(p.eval("'' + localStorage.getItem('theme') + sessionStorage.getItem('step')"), "nullnull");
    // Another tab of the origin: the local items, not the session ones.
    g_tab = 1;
    ASSERT_TRUE(p.load("<p>x</p>", "http://theme.test/page.html"));
    // The local item comes through because the origin is the same; the session item is missing
    // because it was stored while g_tab was 0.
    EXPECT_EQ(p.eval("'' + localStorage.getItem('theme') + sessionStorage.getItem('step')"), "darknull");
    // The new value has to reach the file, since the restart below reads it back. Removing a key
    // that does not exist must do no harm.
    EXPECT_EQ(p.eval("localStorage.setItem('theme', 'light'); localStorage.removeItem('gone'); 1"), "1");
    // A restart: the shelf is read from the file again.
    tamrel_app::skriptwelt_speicher(dir.c_str());
    g_tab = 0;
    ASSERT_TRUE(p.load("<p>x</p>", "http://theme.test/page.html"));
    // The count of one shows that theme was replaced and not added twice, and that the removal of
    // gone left nothing behind.
    EXPECT_EQ(p.eval("localStorage.getItem('theme') + localStorage.length"), "light1");
    // A damaged file is moved aside, said so, and nothing of it is loaded.
    write_all(dir + "/webspeicher", "R 18446744073709551615 1 1\nabc\n");
    // The file is read within this call and not at the next page load, so the message has to be
    // captured around it.
    const std::string said = page_bed::stderr_of([&] { tamrel_app::skriptwelt_speicher(dir.c_str()); });
    EXPECT_NE(said.find("damaged"), std::string::npos);
    EXPECT_EQ(read_all(dir + "/webspeicher.defekt"), "R 18446744073709551615 1 1\nabc\n");
    ASSERT_TRUE(p.load("<p>x</p>", "http://theme.test/page.html"));
    EXPECT_EQ(p.eval("localStorage.length"), "0");
    // The tab source was set by a free function and not on the page, so it is taken back here and
    // the tests that follow do not go on reading g_tab.
    tamrel_app::skriptwelt_reiter_quelle(nullptr);
}

}  // namespace

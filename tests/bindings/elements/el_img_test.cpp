// Image and script elements from script: an image's state before and after the loader's report
// (kept per source, so a new src makes it incomplete again), decode settling at once or waiting
// for the report, and the script flags and text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bindings/elements/el_medien.h"
#include "bindings/page_bed.h"
#include "html/api.h"

namespace {

using page_bed::Page;

// Runs one turn of the script machine. Promise reactions arrive there, so the tests read r and log
// after it.
void turn(Page& p) { (void)script::machine_tick(*p.m, 0, 1000); }

// Finds the first element in document order whose id equals the given text, or null if there is
// none. Characters are compared as code values, so id has to be ASCII.
Elem* by_id(Page& p, const char* id) {
    domjs::DomHost& h = p.host();
    const uint32_t id_name = names::names_find_bytes(*h.name_table, reinterpret_cast<const uint8_t*>("id"), 2);
    for (Node* n = h.main_document; n; n = api::dom_next(n, h.main_document)) {
        if (n->kind != node::KIND_ELEM) continue;
        const Chain* v = node::attr_value(static_cast<Elem*>(n), id_name, 0);
        // Equal length comes first: it keeps chain_at inside the value and stops a longer id that
        // merely begins with the wanted text, such as picture for pic, from matching.
        if (v && v->len == std::strlen(id)) {
            bool same = true;
            for (uint64_t i = 0; i < v->len; i++) same = same && node::chain_at(v, i) == uint32_t(id[i]);
            if (same) return static_cast<Elem*>(n);
        }
    }
    return nullptr;
}

// An expression to append to a script; it reads the global i, which the test has to set first.
const char* const STATE = "[i.complete, i.naturalWidth, i.naturalHeight].join()";

// note() files a promise's outcome under the key k: a fulfilment without a value reads ok
// undefined, a rejection gives its name and message. A key that is still missing means the promise
// is pending.
const char* const PAGE =
    "<body><img id=none><img id=pic src=a/pic.png><img id=set srcset='b.png 2x'><div id=d></div>"
    "<script>var log = []; var r = {};"
    "function note(p, k) { p.then(function (v) { r[k] = 'ok ' + v; }, function (e) {"
    "  r[k] = e.name + ' ' + e.message; }); }</script>";

TEST(Image, WithoutASourceItIsComplete) {
    Page p;
    ASSERT_TRUE(p.load(PAGE));
    EXPECT_EQ(p.eval(std::string("var i = document.getElementById('none'); note(i.decode(), 'n');") + STATE),
              "true,0,0");
    turn(p);
    EXPECT_EQ(p.eval("r.n"), "EncodingError could not decode image");
    EXPECT_EQ(p.eval("var d = document.getElementById('d'); [typeof d.complete, typeof d.decode].join()"),
              "undefined,undefined");
}

TEST(Image, TheLoadersReportMakesItComplete) {
    Page p;
    ASSERT_TRUE(p.load(PAGE));
    EXPECT_EQ(p.eval(std::string("var i = document.getElementById('pic');"
                                 "i.onload = function () { log.push('load ' + i.complete); };"
                                 "note(i.decode(), 'waiting');") + STATE),
              "false,0,0");
    turn(p);
    // Still pending after a turn: r is empty, and the empty log adds nothing to the {}.
    EXPECT_EQ(p.eval("JSON.stringify(r) + log"), "{}");
    Result<uint8_t> rep = domjs::bild_gemeldet(p.host(), p.host().realm, by_id(p, "pic"), 1, 40, 30);
    ASSERT_TRUE(rep.ok() && rep.value);
    // A second report for the same source changes nothing.
    EXPECT_EQ(domjs::bild_gemeldet(p.host(), p.host().realm, by_id(p, "pic"), 0, 0, 0).value, 0);
    // Completeness and size hold at once, before the next turn, while the outcomes of both decode
    // calls are read after it.
    EXPECT_EQ(p.eval(std::string("note(i.decode(), 'now');") + STATE), "true,40,30");
    turn(p);
    EXPECT_EQ(p.eval("[r.waiting, r.now, log].join('|')"), "ok undefined|ok undefined|load true");
    // Another source: incomplete again until its own report, which here fails.
    EXPECT_EQ(p.eval(std::string("i.onerror = function () { log.push('error'); }; i.src = 'other.png';") + STATE),
              "false,0,0");
    ASSERT_TRUE(domjs::bild_gemeldet(p.host(), p.host().realm, by_id(p, "pic"), 0, 0, 0).value);
    // A failed report makes the image complete as well, but without a size, and decode then
    // rejects.
    EXPECT_EQ(p.eval(std::string("note(i.decode(), 'broken');") + STATE), "true,0,0");
    turn(p);
    EXPECT_EQ(p.eval("[r.broken, log].join('|')"), "EncodingError could not decode image|load true,error");
}

TEST(Image, SrcsetOnlyIsNotCompleteUntilReported) {
    Page p;
    ASSERT_TRUE(p.load(PAGE));
    EXPECT_EQ(p.eval(std::string("var i = document.getElementById('set');") + STATE), "false,0,0");
    ASSERT_TRUE(domjs::bild_gemeldet(p.host(), p.host().realm, by_id(p, "set"), 1, 8, 4).value);
    EXPECT_EQ(p.eval(STATE), "true,8,4");
}

TEST(Script, FlagsAndText) {
    Page p;
    ASSERT_TRUE(p.load("<script id=s nomodule async=false>var x = 1;</script><div id=d></div>"));
    // The presence of the attribute counts, not its text: async=false still reads as true.
    EXPECT_EQ(p.eval("var s = document.getElementById('s'); [s.async, s.defer, s.noModule].join()"), "true,false,true");
    // The async attribute is fetched while it is there: 'yes' is stored as the empty string, and
    // the later 0 removes it again. An object counts as true for defer.
    EXPECT_EQ(p.eval("s.async = 'yes'; s.defer = {}; var a = s.getAttribute('async'); s.noModule = false; s.async = 0;"
                     "[JSON.stringify(a), s.async, s.defer, s.hasAttribute('nomodule')].join()"),
              "\"\",false,true,false");
    EXPECT_EQ(p.eval("[s.text, (s.text = '', s.childNodes.length), (s.text = 'y', s.firstChild.data)].join()"),
              "var x = 1;,0,y");
    // Called on a div, the setter neither throws nor writes the attribute.
    EXPECT_EQ(p.eval("var d = document.getElementById('d'); var t = typeof d.async;"
                     "HTMLScriptElement.prototype.__lookupSetter__('async').call(d, true);"
                     "[t, d.hasAttribute('async'), 'noModule' in d].join()"),
              "undefined,false,false");
    EXPECT_EQ(p.eval("var o = document.createElement('option'); o.text = 'pick'; o.text + o.childNodes.length"),
              "pick1");
}

}  // namespace

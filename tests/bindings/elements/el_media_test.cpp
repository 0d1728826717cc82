// Media elements from script: the state of a new element, the failing resource selection and its
// error object, play's rejected promise, the setters' checks, the source-child step, and the
// element events, which wait for the host's next turn and then arrive in order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "bindings/elements/el_medien.h"
#include "bindings/page_bed.h"
#include "html/api.h"

namespace {

using page_bed::Page;

void turn(Page& p) { (void)script::machine_tick(*p.m, 0, 1000); }

// A page whose media events go into log; seen() answers the log and empties it after a turn.
const char* const PAGE =
    "<body><script>var log = [];"
    "function watch(e) { ('loadstart error emptied play pause volumechange timeupdate ratechange load').split(' ')"
    "  .forEach(function (t) { e.addEventListener(t, function () { log.push(t); }); }); return e; }"
    "function seen() { var s = log.join(); log = []; return s; }</script>";

TEST(Media, NewElementState) {
    Page p;
    ASSERT_TRUE(p.load(PAGE));
    EXPECT_EQ(p.eval("var v = document.createElement('video'); [v.networkState, v.readyState, v.paused, v.ended,"
                     "v.seeking, v.volume, v.muted, v.playbackRate, v.defaultPlaybackRate, v.currentTime, v.duration,"
                     "v.error, JSON.stringify(v.currentSrc), v.NETWORK_NO_SOURCE, v.HAVE_ENOUGH_DATA].join()"),
              "0,0,true,false,false,1,false,1,1,0,NaN,,\"\",3,4");
    EXPECT_EQ(p.eval("var b1 = v.buffered, b2 = v.buffered; [b1.length, b1 === b2, v.played.length,"
                     "JSON.stringify(v.canPlayType('video/mp4'))].join()"),
              "0,false,0,\"\"");
    // Not media elements: a div has none of it, a track only readyState.
    EXPECT_EQ(p.eval("var d = document.createElement('div'); [typeof d.paused, 'play' in d,"
                     "document.createElement('track').readyState].join()"),
              "undefined,false,0");
}

TEST(Media, LoadAndPlayFailAndQueueTheirEvents) {
    Page p;
    ASSERT_TRUE(p.load(PAGE));
    EXPECT_EQ(p.eval("var v = watch(document.createElement('video')); v.currentTime = 3; v.load();"
                     "[v.networkState, v.error.code, JSON.stringify(v.error.message), v.currentTime, v.paused, "
                     "log.length].join()"),
              "3,4,\"\",0,true,0");
    turn(p);
    EXPECT_EQ(p.eval("seen()"), "timeupdate,emptied,loadstart,error");
    EXPECT_EQ(p.eval("var r; v.play().then(function () { r = 'fulfilled'; }, function (e) { r = e.name + ' ' + "
                     "(e instanceof DOMException); }); v.pause(); v.pause(); v.paused"),
              "true");
    turn(p);
    EXPECT_EQ(p.eval("seen() + '|' + r"), "play,pause,pause|NotSupportedError true");
}

TEST(Media, Setters) {
    Page p;
    ASSERT_TRUE(p.load(PAGE));
    p.eval("var a = watch(document.createElement('audio'));"
           "function t(f) { try { f(); return 'ok'; } catch (e) { return e.name; } }");
    EXPECT_EQ(p.eval("[t(function () { a.volume = 0.5; }), t(function () { a.volume = 0.5; }),"
                     "t(function () { a.volume = 1.5; }), t(function () { a.volume = NaN; }), a.volume].join()"),
              "ok,ok,IndexSizeError,TypeError,0.5");
    EXPECT_EQ(p.eval("a.currentTime = -5; a.currentTime = Infinity; a.muted = true; a.muted = 1;"
                     "a.playbackRate = -2; a.defaultPlaybackRate = 0;"
                     "[a.currentTime, a.muted, a.playbackRate, a.defaultPlaybackRate, t(function () { a.playbackRate = "
                     "Infinity; })].join()"),
              "-5,true,-2,0,TypeError");
    turn(p);
    EXPECT_EQ(p.eval("seen()"), "volumechange,timeupdate,volumechange,ratechange");
}

TEST(Media, SourceChildrenSelectOnceAndOnlyWhenInserted) {
    Page p;
    ASSERT_TRUE(p.load(std::string(PAGE) + "<video id=m src=clip.mp4><source src=x.webm></video>"));
    // Parsed markup and setAttribute run no selection.
    EXPECT_EQ(p.eval("var m = document.getElementById('m'); m.setAttribute('src', 'y.mp4');"
                     "[m.networkState, JSON.stringify(m.currentSrc)].join()"),
              "0,\"\"");
    EXPECT_EQ(p.eval("var a = watch(document.createElement('audio')); var s = document.createElement('source');"
                     "s.setAttribute('src', 'one.ogg'); a.appendChild(s); [a.networkState, a.currentSrc].join()"),
              "3,one.ogg");
    EXPECT_EQ(p.eval("var s2 = document.createElement('source'); s2.setAttribute('src', 'two.ogg');"
                     "a.insertBefore(s2, a.firstChild); a.currentSrc"),
              "one.ogg");
    turn(p);
    EXPECT_EQ(p.eval("seen()"), "loadstart,error");
    // A source without a usable src still runs the selection, which finds nothing.
    EXPECT_EQ(p.eval("var b = document.createElement('audio'); b.appendChild(document.createElement('source'));"
                     "[b.networkState, JSON.stringify(b.currentSrc), b.error.code].join()"),
              "3,\"\",4");
    // A whole media element with its source child inserted at once selects nothing.
    EXPECT_EQ(p.eval("var w = document.createElement('video'); var s3 = document.createElement('source');"
                     "s3.setAttribute('src', 'z'); w.appendChild(s3); var w2 = document.createElement('video');"
                     "w2.innerHTML = '<source src=q>'; document.body.appendChild(w);"
                     "[w.networkState, w2.networkState, w2.currentSrc].join()"),
              "3,3,q");
}

TEST(Media, SrcPropertyRestart) {
    Page p;
    ASSERT_TRUE(p.load(std::string(PAGE) + "<video id=m></video>"));
    EXPECT_EQ(p.eval("var m = watch(document.getElementById('m')); m.src = 'clip.mp4';"
                     "[m.currentSrc, m.networkState, m.error.code, m.getAttribute('src')].join()"),
              "clip.mp4,3,4,clip.mp4");
    EXPECT_EQ(p.eval("var e1 = m.error; m.src = ''; [JSON.stringify(m.currentSrc), m.error !== e1].join()"),
              "\"\",true");
    turn(p);
    EXPECT_EQ(p.eval("seen()"), "loadstart,error,loadstart,error");
    // The C++ entry of the src setter does the same for the string it is given.
    domjs::DomHost& h = p.host();
    Node* n = nullptr;
    for (Node* c = h.main_document; c; c = api::dom_next(c, h.main_document))
        if (domjs::ist_medium(h, c)) n = c;
    ASSERT_NE(n, nullptr);
    Result<uint64_t> s = domjs::ascii_js(h.realm, "x.webm", 6);
    ASSERT_EQ(domjs::med_src_gesetzt(h, h.realm, static_cast<Elem*>(n), s.value), STATUS_OK);
    EXPECT_EQ(p.eval("m.currentSrc"), "x.webm");
}

TEST(Media, AQueueThatKeepsGrowingIsBounded) {
    // A collection at every allocation makes the loop outlast the script budget.
    if (std::getenv("TAMREL_GC_STRESS")) GTEST_SKIP();
    Page p;
    ASSERT_TRUE(p.load(PAGE));
    p.eval("var v = document.createElement('video'); for (var i = 0; i < 150000; i++) v.pause();");
    EXPECT_EQ(domjs::host_med_pending(p.host()), 100000u);
    turn(p);
    EXPECT_EQ(domjs::host_med_pending(p.host()), 99000u);
}

}  // namespace

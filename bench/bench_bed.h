// What every whole-page benchmark starts from: the heap and node types, a parse run, the
// user-agent sheet as text, and a build of a page at a viewport size with the page fonts; and a
// page file with a 1280 x 800 painter, breathing through the input priority module.
#pragma once
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "paint/painter.h"
#include "html/api.h"
#include "page/page.h"
#include "page/vorrang.h"
#include "foundation/gc.h"
#include "foundation/mem.h"
#include "loading/page_fonts.h"
#include "loading/ua_data.h"

namespace bbed {

inline std::string ua_text() {
    Buf b;
    mem::buf_init(b);
    tamrel_app::ua_sheet(b);
    std::string s(reinterpret_cast<const char*>(b.ptr), b.len);
    mem::buf_free(b);
    return s;
}

inline void start(ParseRun& run) {
    (void)gc::heap_init(nullptr);
    (void)node::types_init();
    driver::run_new(run);
    (void)driver::run_init(run);
}

// A new build of the page in `run`, the previous tree given back first.
inline bool build(ParseRun& run, const std::string& html, const std::string& ua, page::Built& out, int w = 1280,
                  int h = 800) {
    driver::run_tree_release(run);
    return page::page_build(run, reinterpret_cast<const uint8_t*>(html.data()), html.size(),
                            reinterpret_cast<const uint8_t*>(ua.data()), ua.size(), nullptr, nullptr, 0, w, h,
                            tamrel_app::page_fonts(), nullptr, out);
}

struct PaintBed {
    std::string html, ua;
    ParseRun run;
    Painter painter;
    FontSet* fonts = nullptr;
    explicit PaintBed(const std::string& path) {
        start(run);
        std::ifstream f(path, std::ios::binary);
        std::stringstream text;
        text << f.rdbuf();
        html = text.str();
        ua = ua_text();
        fonts = tamrel_app::page_fonts();
        painter::painter_new(&painter);
        (void)painter::painter_init(painter, 1280, 800);
        page::page_atem_setzen(vorrang::vorrang_atem);
    }
    bool build(page::Built& out) { return bbed::build(run, html, ua, out); }
};

}  // namespace bbed

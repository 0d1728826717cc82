// What every whole-page benchmark starts from: the heap and node types, a parse run, the
// user-agent sheet as text, and a build of a page at a viewport size with the page fonts.
#pragma once
#include <cstdint>
#include <string>

#include "html/api.h"
#include "page/page.h"
#include "platform/gc.h"
#include "foundation/mem.h"
#include "shell/page_fonts.h"
#include "shell/ua_data.h"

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

}  // namespace bbed

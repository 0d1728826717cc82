// Whole parse of arbitrary bytes: decoding, every tokenizer pass and the tree builder, then the
// serialiser and the tree dump over the result. The first byte picks a fragment context or a
// document parse and the scripting flag.
#include <cstddef>
#include <cstdint>

#include "html/api.h"
#include "html/driver.h"
#include "html/writer.h"
#include "foundation/gc.h"

namespace {

const char* const CONTEXTS[] = {"", "div", "td", "tr", "table", "select", "template", "textarea",
                                "script", "svg title", "math mi", "plaintext", "noscript", "html"};

ParseRun* the_run() {
    static ParseRun* run = nullptr;
    if (!run) {
        if (gc::heap_init(nullptr) != STATUS_OK) __builtin_trap();
        run = new ParseRun;
        driver::run_new(*run);
        if (!driver::run_init(*run)) __builtin_trap();
    }
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ParseRun* run = the_run();
    uint8_t pick = size ? data[0] : 0;
    if (size) {
        data++;
        size--;
    }
    const char* ctx = CONTEXTS[(pick & 0x7F) % (sizeof CONTEXTS / sizeof CONTEXTS[0])];
    uint64_t n = 0;
    while (ctx[n]) n++;
    driver::run_context_out_bytes(*run, reinterpret_cast<const uint8_t*>(ctx), n);
    driver::run_scripting_set(*run, pick >> 7);
    driver::run_text_out_bytes(*run, data, size);
    uint32_t r = driver::run_document_build(*run);
    if (r != driver::BUILD_SETUP_FAILED) {
        Buf b;
        mem::buf_init(b);
        api::dom_inner_html(driver::run_root(*run), driver::run_names(*run), b);
        writer::subtree_write(driver::run_names(*run), driver::run_root(*run), b);
        mem::buf_free(b);
    }
    driver::run_context_out_bytes(*run, nullptr, 0);
    driver::run_tree_release(*run);
    return 0;
}

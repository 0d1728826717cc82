// The process entry: reads an HTML file (or standard input) and prints what the landed
// subsystems make of it: the token stream as JSON lines, then the tree dump of the document.
#include "foundation/mem.h"
#include "html/driver.h"
#include "html/tokenizer.h"
#include "html/tokens.h"
#include "html/writer.h"
#include "platform/gc.h"
#include "platform/sys.h"

namespace {

// The tokenizer's JSON diagnostic output for the whole input, in one pass from the data state.
void print_tokens(const CpBuf& text) {
    TokenSink sink;
    tokens::sink_new(sink);
    tokens::sink_init(sink);
    tokens::sink_begin(sink);
    if (tokenizer::tokenize(text, tokenizer::DATA, sink)) tokens::sink_end(sink);
    else tokens::sink_abort(sink);
    tokens::sink_flush_out(sink);
    tokens::sink_free(sink);
}

// The page run lives as long as the process; the collector scans its tree-builder state.
ParseRun g_run;

}  // namespace

int main(int argc, char** argv) {
    // The collected heap comes first: every document, style and script record lives on it.
    if (gc::heap_init(nullptr) != STATUS_OK) {
        static const char msg[] = "tamrel: the collected heap cannot be set up\n";
        (void)mem::write_all(2, msg, sizeof msg - 1);
        return 90;
    }
    Buf in;
    mem::buf_init(in);
    if (argc > 1) {
        int64_t fd = sys::open(argv[1], sys::O_RDONLY | sys::O_CLOEXEC, 0);
        if (sys::failed(fd)) {
            static const char msg[] = "tamrel: cannot open the file\n";
            (void)mem::write_all(2, msg, sizeof msg - 1);
            return 2;
        }
        for (;;) {
            mem::buf_reserve(in, in.len + 65536);
            if (in.cap < in.len + 65536) break;
            int64_t r = sys::read(int32_t(fd), in.ptr + in.len, 65536);
            if (r <= 0) break;
            in.len += uint64_t(r);
        }
        (void)sys::close(int32_t(fd));
    } else {
        mem::read_all_stdin(in);
    }
    ParseRun& run = driver::run_new(g_run);
    if (!driver::run_init(run)) {
        static const char msg[] = "tamrel: the parse run cannot be set up\n";
        (void)mem::write_all(2, msg, sizeof msg - 1);
        return 1;
    }
    driver::run_text_out_bytes(run, in.ptr, in.len);
    print_tokens(driver::run_text(run));
    uint32_t result = driver::run_document_build(run);
    Buf out;
    mem::buf_init(out);
    writer::tree_write(driver::run_names(run), driver::run_document(run), out);
    if (result != driver::BUILD_OK) {
        static const char msg[] = "build result: ";
        mem::buf_append(out, msg, sizeof msg - 1);
        mem::buf_push_dec(out, result);
        mem::buf_push(out, '\n');
    }
    int ok = mem::buf_flush(out, 1);
    mem::buf_free(out);
    mem::buf_free(in);
    return ok ? 0 : 1;
}

// The process entry: reads an HTML file (or standard input) and prints what the landed
// subsystems make of it.
#include "foundation/mem.h"
#include "platform/gc.h"
#include "platform/sys.h"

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
    Buf out;
    mem::buf_init(out);
    static const char head[] = "bytes read: ";
    mem::buf_append(out, head, sizeof head - 1);
    mem::buf_push_dec(out, in.len);
    mem::buf_push(out, '\n');
    int ok = mem::buf_flush(out, 1);
    mem::buf_free(out);
    mem::buf_free(in);
    return ok ? 0 : 1;
}

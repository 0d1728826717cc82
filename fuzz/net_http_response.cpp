// Arbitrary bytes as what a server sent: the head reader and parser, the framing readers
// (chunked, until close, by length) and content decoding must end with an answer, never a crash
// or a hang. The connection is a socket pair whose other end is closed, so every further read
// sees the end of the stream.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "http/http.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 18) return 0;
    static HttpClient c;
    static bool init = false;
    if (!init) {
        http::client_new(c);
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) abort();
        close(sv[1]);
        c.conn.fd = sv[0];
        init = true;
    }
    uint8_t mode = data[0];
    c.rbuf.len = 0;
    c.rpos = 0;
    mem::buf_append(c.rbuf, data + 1, size - 1);
    HttpResp r;
    http::resp_new(r);
    http::HeadRead h = http::read_head(c, r);
    if (!h.err && http::parse_head(r) == 0) {
        if (r.header_count > http::HEADERS_MAX) abort();
        uint32_t e;
        if (mode & 1) e = http::read_chunked(c, r);
        else if (mode & 2) e = http::read_until_close(c, r.body);
        else e = http::read_exact_body(c, mode >> 2, r.body);
        if (r.body.len > http::BODY_MAX) abort();
        if (!e) {
            const uint8_t* v;
            uint64_t n = http::resp_header(r, "Content-Encoding", v);
            if (n) (void)http::undo_encoding(r, v, n);
            else if (mode & 4) (void)http::undo_encoding(r, reinterpret_cast<const uint8_t*>("gzip"), 4);
            if (r.body.len > http::BODY_MAX) abort();
            http::split_content_type(r);
        }
    }
    if (c.rpos > c.rbuf.len) abort();
    http::resp_free(r);
    return 0;
}

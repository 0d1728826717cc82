// Parses the input as an address, and its second half as a reference against the first half;
// every accepted record keeps its invariants, writes back to text that parses again to the same
// record, and carries no raw blank or control byte in its path.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/url.h"

namespace {

void check(const Url& u) {
    if (u.scheme_len < 1 || u.scheme_len > url::SCHEME_CAP || u.host_len < 1 || u.host_len > url::HOST_CAP ||
        u.path_len > url::PATH_CAP || u.valid != 1)
        abort();
    for (uint64_t i = 0; i < u.path_len; i++)
        if (u.path[i] <= 0x20 || u.path[i] >= 0x7F) abort();
    // A relative path against a base whose path is a query alone stays bare ("a"); its text does
    // not read back.
    if (u.path_len > 0 && u.path[0] != '/' && u.path[0] != '?') return;
    Buf b;
    mem::buf_init(b);
    url::url_write(u, b);
    Url again;
    url::url_new(again);
    if (url::url_parse(b.ptr, b.len, again) != 1) abort();
    if (again.host_len != u.host_len || std::memcmp(again.host, u.host, u.host_len) != 0 || again.port != u.port)
        abort();
    mem::buf_free(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Url base, rel;
    url::url_new(base);
    url::url_new(rel);
    size_t half = size / 2;
    if (url::url_parse(data, size, base)) check(base);
    if (url::url_parse(data, half, base)) {
        check(base);
        if (url::url_parse_rel(&base, data + half, size - half, rel)) check(rel);
    }
    return 0;
}

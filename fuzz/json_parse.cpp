// Parses arbitrary bytes; a text that parses is written back, compact and indented, and the
// compact text must parse again to the same compact text.
#include <cstdint>
#include <cstdlib>

#include "foundation/json.h"

namespace {

bool same(const Buf& a, const Buf& b) {
    if (a.len != b.len) return false;
    for (uint64_t i = 0; i < a.len; i++)
        if (a.ptr[i] != b.ptr[i]) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    json::JsonDoc d;
    json::json_new(d);
    Result<uint8_t> r = json::json_parse(d, data, size);
    if (r.value == 1) {
        Buf once{}, pretty{}, twice{};
        json::json_write(d, json::json_root(d), once, 0);
        json::json_write_pretty(d, json::json_root(d), pretty, 2, 1);
        json::JsonDoc again;
        json::json_new(again);
        if (json::json_parse(again, once.ptr, once.len).value != 1) abort();
        json::json_write(again, json::json_root(again), twice, 0);
        if (!same(once, twice)) abort();
        json::json_free(again);
        mem::buf_free(once);
        mem::buf_free(pretty);
        mem::buf_free(twice);
    } else {
        Buf t{};
        json::json_err_text(d, t);
        if (t.len == 0) abort();
        mem::buf_free(t);
    }
    json::json_free(d);
    return 0;
}

// Reads arbitrary bytes as the JSON form of a record store; a text that reads is written back,
// and the written text must read to a store that writes the same text again.
#include <cstdint>
#include <cstdlib>

#include "profile/sync.h"

namespace {

RecordStore& make(RecordStore& s) {
    if (s.ids == nullptr && !store::record_new(s).ok()) abort();
    return s;
}

bool same(const Buf& a, const Buf& b) { return a.len == b.len && mem::mem_eq(a.ptr, b.ptr, a.len); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static RecordStore one{}, two{};
    make(one);
    make(two);
    if (!recsync::json_to_record(one, data, size)) {
        if (one.count != 0 || one.tomb_count != 0) abort();
        return 0;
    }
    Buf first{}, second{};
    recsync::record_to_json(one, first);
    for (uint64_t i = 0; i < first.len; i++)
        if (first.ptr[i] == '\n') abort();
    if (!recsync::json_to_record(two, first.ptr, first.len)) abort();
    recsync::record_to_json(two, second);
    if (!same(first, second)) abort();
    mem::buf_free(first);
    mem::buf_free(second);
    return 0;
}

// Reads arbitrary bytes as a store file. Whatever loads must be written back into a file that
// checks and loads to the same store again.
#include <cstdint>
#include <cstdlib>

#include "profile/storage.h"

namespace {

RecordStore& scratch_store() {
    static RecordStore s{};
    if (s.ids == nullptr && !store::record_new(s).ok()) abort();
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RecordStore& s = scratch_store();
    Buf img{const_cast<uint8_t*>(data), size, size};
    uint64_t gen = 0, rev = 0, b = 0, e = 0;
    uint8_t checked = storage::check_image(img, gen, rev, b, e);
    if (checked && (b > e || e > size)) abort();
    // The same bytes as the body of a well-formed file: a body without a raw newline always checks.
    Buf wrapped{};
    mem::buf_append(wrapped, "TAMREL-ABLAGE 1 5 9\n", 20);
    mem::buf_append(wrapped, data, size);
    mem::buf_append(wrapped, "\nENDE ", 6);
    mem::buf_push_dec(wrapped, size);
    mem::buf_push(wrapped, '\n');
    bool has_newline = false;
    for (size_t i = 0; i < size; i++) has_newline |= data[i] == '\n';
    uint64_t wg = 0, wr = 0, wb = 0, we = 0;
    uint8_t wrapped_ok = storage::check_image(wrapped, wg, wr, wb, we);
    if (!has_newline && size > 0 && (!wrapped_ok || wg != 5 || wr != 9 || wb != 20 || we != 20 + size)) abort();
    mem::buf_free(wrapped);
    uint64_t g2 = 0;
    if (!storage::load_image(s, img, g2)) {
        return 0;
    }
    if (!checked || g2 != gen || s.rev != rev || s.count > store::RECORD_MAX) abort();
    Buf again{};
    storage::build_image(s, gen, again);
    uint64_t count = s.count, tombs = s.tomb_count;
    if (!storage::load_image(s, again, g2) || g2 != gen || s.count != count || s.tomb_count != tombs) abort();
    mem::buf_free(again);
    return 0;
}

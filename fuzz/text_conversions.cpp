// Feeds arbitrary bytes to the UTF-8 readers, the WTF-8 and UTF-16 conversions and the name
// table, and checks that what the readers and converters promise about each other holds.
#include <cstddef>
#include <cstdint>

#include "foundation/names.h"
#include "foundation/str.h"

static void check(bool ok) {
    if (!ok) __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    str::Span s = str::span(data, size);

    // Valid text is exactly text whose every read is well formed.
    bool all_valid = true;
    uint64_t reads = 0;
    for (uint64_t i = 0; i < size; i = str::utf8_next(s, i)) {
        str::Utf8Read r = str::utf8_read(s, i);
        check(r.length >= 1 && r.length <= 4 && i + r.length <= size);
        all_valid = all_valid && r.valid;
        reads++;
        check(str::utf8_before(s, i + r.length) <= i + r.length);
    }
    check(reads == str::utf8_count(s));
    check(all_valid == (str::utf8_is_valid(data, size) == 1));

    // The input read as UTF-16 units survives WTF-8 and back.
    str::Str16 units = str::str16_new();
    for (size_t i = 0; i + 1 < size; i += 2) units.add(uint32_t(data[i]) | uint32_t(data[i + 1]) << 8);
    str::Bytes w = str::bytes_new();
    str::str16_to_wtf8(units, w);
    str::Str16 back = str::str16_new();
    str::wtf8_to_str16(w, back);
    check(units.equal(back));
    if (str::str16_to_utf8(units, w)) check(w.is_text());
    str::str16_to_utf8_lossy(units, w);
    check(w.is_text());

    // Names: interning twice gives one id, and code points survive the table.
    Names t;
    names::names_new(t);
    if (!names::names_init(t)) __builtin_trap();
    uint32_t id = names::names_of_bytes(t, data, size);
    check(id != 0 && names::names_of_bytes(t, data, size) == id);
    check(names::names_find_bytes(t, data, size) == id);
    check(names::names_equal_ascii(t, id, data, size) == 1);
    CpBuf cps{};
    for (uint64_t i = 0; i < back.length; i++) mem::cp_push(cps, back.data[i]);
    uint32_t cid = names::names_of_cp(t, cps);
    CpBuf again{};
    names::names_after_cpbuf(t, cid, again);
    check(mem::cp_eq_cp(cps, again) == 1);

    mem::cp_free(cps);
    mem::cp_free(again);
    names::names_free(t);
    units.free();
    back.free();
    w.free();
    return 0;
}

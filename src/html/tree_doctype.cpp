// The document mode from the DOCTYPE (the HTML Standard's initial insertion mode).
#include "html/quirks_data.h"
#include "html/tree.h"

namespace tree {

// The list is entries parted by '|', and each non-empty one is tried as a prefix of c, or with
// exact set as the whole of c. The loop runs while i <= list.len, so the last entry needs no
// closing bar: "ab|c" gives n = 2 at 0 and n = 1 at 3. An empty list gives n = 0 and no hit.
bool list_hit(const Buf& list, const Chain* c, uint8_t exact) {
    uint64_t i = 0;
    while (i <= list.len) {
        uint64_t start = i;
        while (i < list.len && list.ptr[i] != '|') i++;
        uint64_t n = i - start;
        if (n > 0 && (!exact || node::chain_len(c) == n) && node::chain_starts_ascii_small(c, list.ptr + start, n))
            return true;
        i++;
    }
    return false;
}

uint32_t doctype_mode(const TreeBuilder& t, const Chain* name, const Chain* public_id, const Chain* system_id,
                      uint8_t force_quirks, uint8_t has_public_id, uint8_t has_system_id) {
    (void)t;
    // Both early returns come before buf_init, so they leave no buffer to free.
    if (force_quirks) return node::MODE_QUIRKS;
    if (!node::chain_equal_ascii(name, reinterpret_cast<const uint8_t*>("html"), 4)) return node::MODE_QUIRKS;
    uint32_t mode = node::MODE_NO_QUIRKS;
    Buf b;
    mem::buf_init(b);
    if (has_public_id) {
        quirks_data::quirks_exact_bytes(b);
        if (list_hit(b, public_id, 1)) mode = node::MODE_QUIRKS;
    }
    // Each later list is read only while no earlier one has hit, so the order of these blocks
    // decides which mode wins.
    if (mode == node::MODE_NO_QUIRKS && has_system_id) {
        mem::buf_clear(b);
        quirks_data::quirks_system_bytes(b);
        if (list_hit(b, system_id, 1)) mode = node::MODE_QUIRKS;
    }
    if (mode == node::MODE_NO_QUIRKS && has_public_id) {
        mem::buf_clear(b);
        quirks_data::quirks_prefix_bytes(b);
        if (list_hit(b, public_id, 0)) mode = node::MODE_QUIRKS;
    }
    if (mode == node::MODE_NO_QUIRKS && has_public_id) {
        mem::buf_clear(b);
        quirks_data::both_prefix_bytes(b);
        // The same prefix hit means limited quirks with a system identifier and full quirks
        // without one.
        if (list_hit(b, public_id, 0)) mode = has_system_id ? node::MODE_LIMITED_QUIRKS : node::MODE_QUIRKS;
    }
    if (mode == node::MODE_NO_QUIRKS && has_public_id) {
        mem::buf_clear(b);
        quirks_data::limited_prefix_bytes(b);
        if (list_hit(b, public_id, 0)) mode = node::MODE_LIMITED_QUIRKS;
    }
    mem::buf_free(b);
    return mode;
}

}  // namespace tree

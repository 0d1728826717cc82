/*
 * Checks at compile time that the built-in list holds TAG_COUNT names, and appends its bytes to a
 * buffer after a single reservation.
 */
#include "foundation/tag.h"

namespace tag {

static constexpr uint32_t count_names() {
    uint32_t n = 0;
    for (uint64_t i = 0; i < TAB_LEN; i++)
        if (TAB_TEXT[i] != ' ' && (i == 0 || TAB_TEXT[i - 1] == ' ')) n++;
    return n;
}
static_assert(count_names() == TAG_COUNT);

void tab_bytes(Buf& b) {
    mem::buf_reserve(b, b.len + TAB_LEN);
    for (uint64_t i = 0; i < TAB_LEN; i++) mem::buf_push(b, uint8_t(TAB_TEXT[i]));
}

}  // namespace tag

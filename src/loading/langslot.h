// The published language values: the content language tag, the "Accept-Language" value and the
// list of up to four tags, ASCII without terminating zeros. Empty until start-up fills them.
#pragma once
#include <cstdint>

struct LanguageSlot {
    uint8_t tag[16];
    uint64_t tag_len;
    uint8_t accept[96];
    uint64_t accept_len;  // 0: send no "Accept-Language" header
    uint8_t pool[64];
    uint64_t starts[4];
    uint64_t lens[4];
    uint64_t count;
};

namespace langslot {

const LanguageSlot& slot();
void langslot_clear();
void langslot_set(const uint8_t* tag, uint64_t tag_len, const uint8_t* accept, uint64_t accept_len);
[[nodiscard]] bool langslot_list_push(const uint8_t* text, uint64_t len);
// Entry i; beyond the count the pool's start and length 0.
const uint8_t* langslot_entry(uint64_t i, uint64_t* len);
// The same values one at a time, for readers that take plain functions.
const uint8_t* langslot_tag_ptr();
uint64_t langslot_tag_len();
uint64_t langslot_list_count();
const uint8_t* langslot_list_ptr(uint64_t i);
uint64_t langslot_list_len(uint64_t i);

}  // namespace langslot

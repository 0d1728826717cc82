/*
 * Keeps one shared set of language values in S. langslot_set and langslot_list_push copy bytes in,
 * and the pointer readers return addresses inside S, so a held pointer sees later writes.
 */
#include "loading/langslot.h"

namespace langslot {
namespace {

LanguageSlot S{};

}  // namespace

const LanguageSlot& slot() { return S; }
void langslot_clear() { S = LanguageSlot{}; }

void langslot_set(const uint8_t* tag, uint64_t tag_len, const uint8_t* accept, uint64_t accept_len) {
    S.tag_len = tag_len > 16 ? 16 : tag_len;
    for (uint64_t i = 0; i < S.tag_len; i++) S.tag[i] = tag[i];
    S.accept_len = accept_len > 96 ? 96 : accept_len;
    for (uint64_t i = 0; i < S.accept_len; i++) S.accept[i] = accept[i];
    // Setting the tag also empties the list, so entries have to be pushed after this call.
    S.count = 0;
}

bool langslot_list_push(const uint8_t* text, uint64_t len) {
    // Texts lie end to end in the pool: after entries of 2 and 5 bytes the next starts at 7. A
    // fifth entry, or one ending past byte 64, is refused with nothing changed.
    const uint64_t at = S.count ? S.starts[S.count - 1] + S.lens[S.count - 1] : 0;
    if (S.count >= 4 || at + len > 64) return false;
    for (uint64_t i = 0; i < len; i++) S.pool[at + i] = text[i];
    S.starts[S.count] = at;
    S.lens[S.count] = len;
    S.count++;
    return true;
}

const uint8_t* langslot_entry(uint64_t i, uint64_t* len) {
    if (i >= S.count) {
        *len = 0;
        return S.pool;
    }
    *len = S.lens[i];
    return S.pool + S.starts[i];
}

const uint8_t* langslot_tag_ptr() { return S.tag; }
uint64_t langslot_tag_len() { return S.tag_len; }
uint64_t langslot_list_count() { return S.count; }

const uint8_t* langslot_list_ptr(uint64_t i) {
    uint64_t n = 0;
    return langslot_entry(i, &n);
}

uint64_t langslot_list_len(uint64_t i) {
    uint64_t n = 0;
    (void)langslot_entry(i, &n);
    return n;
}

}  // namespace langslot

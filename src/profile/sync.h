// The namespace is recsync: the C library already declares a global function sync().
// The JSON form of a record store: {"eintraege":[{"id","url","titel","zeit"}...],
// "grabsteine":[{"id","zeit"}...]}, compact, bytes from 0x80 up written as they are. The store's
// revision does not belong to it: it travels in the header line of the store file.
#pragma once
#include <cstdint>

#include "foundation/json.h"
#include "foundation/mem.h"
#include "profile/store.h"

namespace recsync {

// Empties out and writes the whole text of the store into it.
void record_to_json(const RecordStore& s, Buf& out);
// Empties the store and fills it from the text: 1 when the text parsed, 0 when it did not (the
// store is then left empty). Record ids are taken from the URLs, not from the text.
uint8_t json_to_record(RecordStore& s, const uint8_t* text, uint64_t len);

// Writes the separator and the bytes (at most 32) as one string of lowercase hex digits.
void hex_schreiben(json::JsonWriter& w, const uint8_t* bytes, uint64_t n);
// 0-15 for a hex digit of either case, -1 otherwise.
int hexziffer(uint8_t c);
// Converts whole pairs of hex digits while they lie within len and out has room; stops at the first
// pair that is not two digits. Answers the bytes written.
uint64_t read_hex(const uint8_t* text, uint64_t len, uint8_t* out, uint64_t out_size);

}  // namespace recsync

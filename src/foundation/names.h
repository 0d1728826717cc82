// The name table: interns element, attribute and other document names and gives each distinct
// name a small id (1, 2, ...; 0 means no name), so names are compared byte by byte once and as
// numbers afterwards. Ids 1 to 124 are the built-in names of tag.h in every ready table.
//
// Names are stored as UTF-8 extended to WTF-8: lone surrogates take the three-byte form.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

struct Names {
    Buf pool;             // every name's bytes back to back, in id order
    uint32_t* starts;     // byte offset of each name in pool, by id (element 0 unused)
    uint32_t* lengths;    // byte length of each name, by id
    uint64_t entry_cap;   // elements of starts and of lengths: 0, then 256, 512, ...
    uint64_t count;       // names in the table; also the highest id
    uint32_t* slots;      // open-addressed hash table of ids, 0 for an empty slot
    uint64_t slot_count;  // 0 or a power of two; always more than twice count
    Buf scratch;          // working buffer of names_of_cp, free for callers before interning
    uint8_t ready;        // 1 once names_init succeeded
};

namespace names {

constexpr uint64_t FIRST_ENTRY_CAP = 256;
constexpr uint64_t FIRST_SLOT_COUNT = 512;

// Offsets and lengths are 32 bits wide, and a page can bring any number of distinct names.
// Past these limits interning answers 0 ("no name") rather than wrapping an offset or an id:
// the pool never holds more than POOL_LIMIT bytes and ids never exceed COUNT_LIMIT.
constexpr uint64_t POOL_LIMIT = 0xFFFFFFFFu;
constexpr uint64_t COUNT_LIMIT = 0xFFFFFFFEu;

// 1 when a table with count names and pool_len pool bytes can take a further name of n bytes.
inline int has_room(uint64_t pool_len, uint64_t count, uint64_t n) {
    return count < COUNT_LIMIT && pool_len <= POOL_LIMIT && n <= POOL_LIMIT - pool_len;
}

Names names_new(Names& t);
// Empties t (without releasing anything) and interns the built-in names; true, with t.ready
// set, only when they received ids 1 to 124.
[[nodiscard]] bool names_init(Names& t);
// names_init's work on a given blank-separated list: true only when it holds exactly 124
// distinct names, which then have ids 1 to 124.
[[nodiscard]] bool init_from_list(Names& t, const uint8_t* p, uint64_t n);
void names_free(Names& t);

// The id of the name with these bytes, adding it when new; 0 only when the table cannot grow.
uint32_t names_of_bytes(Names& t, const uint8_t* p, uint64_t n);
// The id of the name with these bytes, or 0 when it is not in the table.
uint32_t names_find_bytes(const Names& t, const uint8_t* p, uint64_t n);
// Interns the code points as WTF-8 (through t.scratch).
uint32_t names_of_cp(Names& t, const CpBuf& c);

// Empties b and writes the code points of c into it as UTF-8; values from 0xD800 to 0xDFFF
// take the three-byte form, values above 0x10FFFF the four-byte form with the top bits lost.
void cp_after_wtf8(const CpBuf& c, Buf& b);
// Appends the code points of name id to c, decoding without checks; nothing for an unknown id.
void names_after_cpbuf(const Names& t, uint32_t id, CpBuf& c);

// Valid until the next name is added (the pool may move); null for an unknown id.
const uint8_t* names_ptr(const Names& t, uint32_t id);
uint64_t names_length(const Names& t, uint32_t id);
inline uint64_t names_count(const Names& t) { return t.count; }
// 1 when the name's bytes equal the given ones exactly; an unknown id counts as the empty name.
int names_equal_ascii(const Names& t, uint32_t id, const uint8_t* p, uint64_t n);

// 64-bit FNV-1a.
uint64_t hashvalue(const uint8_t* p, uint64_t n);
int bytes_equal(const uint8_t* a, const uint8_t* b, uint64_t n);
inline uint32_t byte_at(const uint8_t* p, uint64_t n, uint64_t i) { return i < n ? p[i] : 0; }
inline uint32_t u32_at(const uint32_t* a, uint64_t i) { return a[i]; }
inline void u32_set(uint32_t* a, uint64_t i, uint32_t v) { a[i] = v; }

// Table growth; false (table unchanged) when no memory could be mapped.
[[nodiscard]] bool entries_grow(Names& t);
[[nodiscard]] bool hash_grow(Names& t);
void hash_insert_raw(Names& t, uint32_t id);

}  // namespace names

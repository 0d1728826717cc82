// The record store: one list of pages (the history or the bookmarks), each a URL with a title and
// a time, keyed by an 8-byte id from the URL. Deleting leaves a tombstone so that an older copy of
// a record cannot bring it back: a write is ignored when the store holds a newer record for its id,
// or a tombstone for it that is at least as new. Parallel arrays in page memory, fixed capacity.
#pragma once
#include <cstdint>

#include "foundation/result.h"

struct RecordStore {
    uint64_t count;        // records in use, 0 to RECORD_MAX
    uint8_t* ids;          // RECORD_MAX x 8 bytes
    uint8_t* urls;         // RECORD_MAX x URL_SLOT bytes; bytes beyond the length are undefined
    uint64_t* url_lens;    // at most URL_SLOT
    uint8_t* titles;       // RECORD_MAX x TITLE_SLOT bytes (UTF-8, not validated)
    uint64_t* title_lens;  // at most TITLE_SLOT
    uint64_t* times;       // wall-clock seconds since 1970 as the callers give them
    uint64_t tomb_count;   // 0 to RECORD_MAX
    uint8_t* tomb_ids;     // RECORD_MAX x 8 bytes
    uint64_t* tomb_times;
    uint64_t rev;          // from the header of the file that was loaded, written back unchanged
    uint8_t dirty;         // 1 after any change, 0 after a successful load
    // Which of the store's two files holds its newest valid copy (1 or 2), 0 while none is
    // known; the next save goes to the other one.
    uint8_t file_slot;
};

namespace store {

constexpr uint64_t RECORD_MAX = 4096;
constexpr uint64_t ID_LEN = 8;
constexpr uint64_t URL_SLOT = 512;
constexpr uint64_t TITLE_SLOT = 256;
constexpr uint64_t NONE = ~uint64_t(0);  // "no such record"

// Acquires the ten arrays as zeroed page memory. Without memory the arrays stay null and every
// later write answers 0 (the store stays empty).
Result<RecordStore*> record_new(RecordStore& s);
// Gives the arrays back (tests and tools; the shell keeps its stores for the whole run).
void record_free(RecordStore& s);
void record_clear(RecordStore& s);

inline uint64_t record_count(const RecordStore& s) { return s.count; }
inline uint64_t record_tomb_count(const RecordStore& s) { return s.tomb_count; }
inline uint64_t record_rev(const RecordStore& s) { return s.rev; }
inline uint8_t record_dirty(const RecordStore& s) { return s.dirty; }
inline void record_set_rev(RecordStore& s, uint64_t v) { s.rev = v; }
inline void record_set_dirty(RecordStore& s, uint8_t v) { s.dirty = v; }
// Slot accessors; i must be below count (tomb_count).
inline const uint8_t* record_url(const RecordStore& s, uint64_t i) { return s.urls + i * URL_SLOT; }
inline const uint8_t* record_title(const RecordStore& s, uint64_t i) { return s.titles + i * TITLE_SLOT; }
inline uint64_t record_urln(const RecordStore& s, uint64_t i) { return s.url_lens[i]; }
inline uint64_t record_titlen(const RecordStore& s, uint64_t i) { return s.title_lens[i]; }
inline uint64_t record_time(const RecordStore& s, uint64_t i) { return s.times[i]; }
inline const uint8_t* record_id(const RecordStore& s, uint64_t i) { return s.ids + i * ID_LEN; }
inline const uint8_t* record_tomb_id(const RecordStore& s, uint64_t i) { return s.tomb_ids + i * ID_LEN; }
inline uint64_t record_tomb_time(const RecordStore& s, uint64_t i) { return s.tomb_times[i]; }

// The id of a URL: the first 8 bytes of the SHA-256 digest of the bytes the store keeps (at most
// URL_SLOT), so that a record keeps its id across a save and a load.
void record_id_from_url(const uint8_t* url, uint64_t len, uint8_t* out);
uint8_t id_gleich(const uint8_t* a, const uint8_t* b);
// First record (tombstone) with that id, or NONE.
uint64_t record_find(const RecordStore& s, const uint8_t* id);
uint64_t tomb_find(const RecordStore& s, const uint8_t* id);
uint64_t copy_into(uint8_t* dst, const uint8_t* src, uint64_t len, uint64_t slot);

// Insert or update; 1 when stored, 0 when ignored (newer record or tombstone, or a full store).
uint8_t record_set(RecordStore& s, const uint8_t* url, uint64_t url_len, const uint8_t* title,
                   uint64_t title_len, uint64_t time);
// Removes record i (the last record moves into its slot) and leaves a tombstone; 0 for a bad index.
uint8_t record_delete(RecordStore& s, uint64_t i, uint64_t time);
// Sets or raises a tombstone; dropped when the table is full. Does not touch dirty.
void tomb_set(RecordStore& s, const uint8_t* id, uint64_t time);
inline void record_tomb_set(RecordStore& s, const uint8_t* id, uint64_t time) { tomb_set(s, id, time); }

}  // namespace store

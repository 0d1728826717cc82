/*
 * Keeps records and tombstones in parallel arrays carved from one zeroed block, and finds both by
 * a linear scan over their ids. A write hashes the URL to an id, asks the tombstones first and the
 * records second, then updates a slot or appends one. Deleting fills the gap with the last record,
 * so an index held across a delete may name another record. record_new has to run before writes
 * can be stored.
 */
#include "profile/store.h"

#include "crypto/sha256.h"
#include "foundation/mem.h"

namespace store {
namespace {

// One block holds all ten arrays; these are their sizes in bytes, in field order.
constexpr uint64_t ARRAY_BYTES = RECORD_MAX * (ID_LEN + URL_SLOT + 8 + TITLE_SLOT + 8 + 8 + ID_LEN + 8);

// An id is exactly eight bytes, so one 64-bit comparison settles a slot. The ids are unsorted,
// which is why records can be moved between slots.
uint64_t find_id(const uint8_t* ids, uint64_t n, const uint8_t* id) {
    uint64_t want = mem::ld64(id, 0);
    for (uint64_t i = 0; i < n; i++)
        if (mem::ld64(ids + i * ID_LEN, 0) == want) return i;
    return NONE;
}

}  // namespace

Result<RecordStore*> record_new(RecordStore& s) {
    s = RecordStore{};
    // Zero without being cleared: the columns' pages are faulted in only as records fill them.
    auto* block = static_cast<uint8_t*>(mem::heap_alloc(ARRAY_BYTES));
    if (block == nullptr) return {STATUS_NO_MEMORY, &s};
    uint8_t* p = block;
    auto take = [&p](uint64_t bytes) {
        uint8_t* at = p;
        p += RECORD_MAX * bytes;
        return at;
    };
    // The eight-byte arrays first, so that every one of them is aligned.
    s.url_lens = reinterpret_cast<uint64_t*>(take(8));
    s.title_lens = reinterpret_cast<uint64_t*>(take(8));
    s.times = reinterpret_cast<uint64_t*>(take(8));
    s.tomb_times = reinterpret_cast<uint64_t*>(take(8));
    s.ids = take(ID_LEN);
    s.tomb_ids = take(ID_LEN);
    s.urls = take(URL_SLOT);
    s.titles = take(TITLE_SLOT);
    return {STATUS_OK, &s};
}

void record_free(RecordStore& s) {
    // url_lens was carved first, so its pointer is also the start of the whole block; another
    // array carved first would have to be freed here instead.
    if (s.url_lens != nullptr) mem::heap_free(s.url_lens, ARRAY_BYTES);
    s = RecordStore{};
}

// Only the counts go back to zero: the arrays, their old bytes and the revision stay.
void record_clear(RecordStore& s) {
    s.count = 0;
    s.tomb_count = 0;
    s.dirty = 1;
}

void record_id_from_url(const uint8_t* url, uint64_t len, uint8_t* out) {
    // Must cut where copy_into cuts the stored URL. A 600-byte URL is kept and hashed as 512
    // bytes, so URLs that differ only beyond that share one record.
    if (len > URL_SLOT) len = URL_SLOT;
    uint8_t digest[sha256::DIGEST];
    Sha256Ctx c;
    sha256::sha256_new(c);
    sha256::sha256_update(c, url, len);
    sha256::sha256_final(c, digest);
    mem::mem_copy(out, digest, ID_LEN);
}

uint8_t id_gleich(const uint8_t* a, const uint8_t* b) { return mem::ld64(a, 0) == mem::ld64(b, 0) ? 1 : 0; }

uint64_t record_find(const RecordStore& s, const uint8_t* id) { return find_id(s.ids, s.count, id); }
uint64_t tomb_find(const RecordStore& s, const uint8_t* id) { return find_id(s.tomb_ids, s.tomb_count, id); }

uint64_t copy_into(uint8_t* dst, const uint8_t* src, uint64_t len, uint64_t slot) {
    uint64_t n = len < slot ? len : slot;
    if (n != 0) mem::mem_copy(dst, src, n);
    return n;
}

uint8_t record_set(RecordStore& s, const uint8_t* url, uint64_t url_len, const uint8_t* title,
                   uint64_t title_len, uint64_t time) {
    if (s.ids == nullptr) return 0;
    uint8_t id[ID_LEN];
    record_id_from_url(url, url_len, id);
    uint64_t t = tomb_find(s, id);
    // A tie goes to the tombstone: with one at 100, a write at 100 is refused and one at 101 is
    // stored.
    if (t != NONE && s.tomb_times[t] >= time) return 0;
    uint64_t j = record_find(s, id);
    if (j != NONE) {
        // Here a tie goes to the write, so an equal time replaces the title. The URL stays, as the
        // id already stands for it.
        if (s.times[j] > time) return 0;
        s.title_lens[j] = copy_into(s.titles + j * TITLE_SLOT, title, title_len, TITLE_SLOT);
        s.times[j] = time;
        s.dirty = 1;
        return 1;
    }
    if (s.count >= RECORD_MAX) return 0;
    uint64_t i = s.count;
    mem::mem_copy(s.ids + i * ID_LEN, id, ID_LEN);
    s.url_lens[i] = copy_into(s.urls + i * URL_SLOT, url, url_len, URL_SLOT);
    s.title_lens[i] = copy_into(s.titles + i * TITLE_SLOT, title, title_len, TITLE_SLOT);
    s.times[i] = time;
    s.count = i + 1;
    s.dirty = 1;
    return 1;
}

uint8_t record_delete(RecordStore& s, uint64_t i, uint64_t time) {
    if (i >= s.count) return 0;
    // Saved first, because the move below overwrites slot i.
    uint8_t id[ID_LEN];
    mem::mem_copy(id, s.ids + i * ID_LEN, ID_LEN);
    // The later time wins: a record of time 200 deleted at 150 leaves a tombstone at 200, which
    // still refuses a copy of that record.
    uint64_t tomb_time = s.times[i] > time ? s.times[i] : time;
    uint64_t last = s.count - 1;
    if (last != i) {
        mem::mem_copy(s.ids + i * ID_LEN, s.ids + last * ID_LEN, ID_LEN);
        mem::mem_copy(s.urls + i * URL_SLOT, s.urls + last * URL_SLOT, URL_SLOT);
        s.url_lens[i] = s.url_lens[last];
        mem::mem_copy(s.titles + i * TITLE_SLOT, s.titles + last * TITLE_SLOT, TITLE_SLOT);
        s.title_lens[i] = s.title_lens[last];
        s.times[i] = s.times[last];
    }
    s.count = last;
    tomb_set(s, id, tomb_time);
    s.dirty = 1;
    return 1;
}

void tomb_set(RecordStore& s, const uint8_t* id, uint64_t time) {
    if (s.tomb_ids == nullptr) return;
    uint64_t t = tomb_find(s, id);
    if (t != NONE) {
        if (time > s.tomb_times[t]) s.tomb_times[t] = time;
        return;
    }
    if (s.tomb_count >= RECORD_MAX) return;
    mem::mem_copy(s.tomb_ids + s.tomb_count * ID_LEN, id, ID_LEN);
    s.tomb_times[s.tomb_count] = time;
    s.tomb_count++;
}

}  // namespace store

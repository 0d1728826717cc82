/*
 * Keeps the browsing history and the bookmarks in memory and brings them to disk. account_load
 * publishes the two stores through shared pointers; history_remember works on the history and
 * marks it changed, and account_tick or account_save writes what is marked. The stores belong to
 * the caller and must outlive their use here. The tab-strip placement goes its own way through a
 * small file, with no state kept here.
 */
#include "profile/konto.h"

#include "foundation/mem.h"
#include "platform/sys.h"

namespace tamrel_app {

RecordStore* history_store = nullptr;
RecordStore* bookmark_store = nullptr;
uint32_t history_changed = 0;
uint32_t bookmark_changed = 0;

namespace {

int64_t (*jetzt_quelle)() = nullptr;
int64_t saved_at = 0;  // seconds of the last periodic or explicit save

void account_line(uint64_t history, uint64_t bookmarks) {
    Buf line{};
    mem::buf_append(line, "ACCOUNT ", 8);
    mem::buf_push_dec(line, history);
    mem::buf_push(line, ' ');
    mem::buf_push_dec(line, bookmarks);
    mem::buf_append(line, " 0\n", 3);
    (void)mem::write_all(1, line.ptr, line.len);  // a log line that cannot be written is lost
    mem::buf_free(line);
}

const uint8_t* bytes(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

// Index of the record with the oldest time (the first of equals).
uint64_t oldest(const RecordStore& s) {
    uint64_t j = 0;
    for (uint64_t i = 1; i < s.count; i++)
        if (s.times[i] < s.times[j]) j = i;
    return j;
}

}  // namespace

int64_t jetzt_sekunden() {
    if (jetzt_quelle != nullptr) return jetzt_quelle();
    return int64_t(sys::now_real_s());
}

void jetzt_quelle_setzen(int64_t (*now)()) { jetzt_quelle = now; }

void account_load(const ProfilePaths& p, RecordStore& history, RecordStore& bookmarks, uint8_t laut) {
    // Without memory a store stays empty and refuses writes; the browser runs on without it.
    (void)store::record_new(history);
    (void)store::record_new(bookmarks);
    history_store = &history;
    bookmark_store = &bookmarks;
    history_changed = 0;
    bookmark_changed = 0;
    // A store that does not load stays empty.
    if (p.verlauf_n > 0) (void)storage::storage_load(history, bytes(p.verlauf), p.verlauf_n);
    if (p.lesez_n > 0) (void)storage::storage_load(bookmarks, bytes(p.lesez), p.lesez_n);
    saved_at = jetzt_sekunden();
    if (laut) account_line(history.count, bookmarks.count);
}

uint32_t account_save(const ProfilePaths& p) {
    uint32_t fehlt = 0;
    if (history_store != nullptr && history_changed != 0 && p.verlauf_n > 0) {
        // The flag falls only after a successful write, and a failure of one store does not keep
        // the other from being saved.
        if (storage::storage_save(*history_store, bytes(p.verlauf), p.verlauf_n)) history_changed = 0;
        else fehlt |= SAVE_VERLAUF_FEHLT;
    }
    if (bookmark_store != nullptr && bookmark_changed != 0 && p.lesez_n > 0) {
        if (storage::storage_save(*bookmark_store, bytes(p.lesez), p.lesez_n)) bookmark_changed = 0;
        else fehlt |= SAVE_LESEZ_FEHLT;
    }
    // Set after a failure too, so account_tick tries a failed store again after a full interval
    // and not on every pass of the main loop.
    saved_at = jetzt_sekunden();
    return fehlt;
}

uint32_t account_tick(const ProfilePaths& p, int64_t now) {
    if (history_changed == 0 && bookmark_changed == 0) return 0;
    // With saved_at 1000, a tick at 1059 waits and one at 1060 saves; at 990 the clock went back,
    // and it saves at once.
    if (now >= saved_at && now - saved_at < HISTORY_SAVE_EVERY) return 0;
    return account_save(p);
}

void history_remember(const uint8_t* addr, uint64_t addr_len, const uint8_t* title, uint64_t title_len) {
    RecordStore* s = history_store;
    if (s == nullptr || addr_len == 0 || s->ids == nullptr) return;
    auto now = uint64_t(jetzt_sekunden());
    // Only an address not yet stored needs room, so a known page evicts nothing.
    if (s->count >= store::RECORD_MAX) {
        uint8_t id[store::ID_LEN];
        store::record_id_from_url(addr, addr_len, id);
        if (store::record_find(*s, id) == store::NONE) {
            uint64_t t = store::tomb_find(*s, id);
            // Tested before the eviction, or an old page would be lost without the new one getting
            // in.
            if (t != store::NONE && s->tomb_times[t] >= now) return;  // the store would refuse it anyway
            uint64_t j = oldest(*s);
            (void)store::record_delete(*s, j, s->times[j]);  // j is below count
        }
    }
    if (store::record_set(*s, addr, addr_len, title, title_len, now)) history_changed = 1;
}

void leiste_laden(const ProfilePaths& p, uint32_t& lage, uint32_t& offen) {
    if (p.leiste_n == 0) return;
    Buf f{};
    if (storage::read_file(p.leiste, f)) {
        // Each field is read only if its byte is there: "1 0" gives lage 1 and offen 0, while a
        // lone "1" leaves offen as the caller set it.
        if (f.len >= 1) lage = f.ptr[0] == '1' ? 1 : 0;
        if (f.len >= 3) offen = f.ptr[2] == '0' ? 0 : 1;
    }
    mem::buf_free(f);
}

void leiste_sichern(const ProfilePaths& p, uint32_t lage, uint32_t offen) {
    if (p.leiste_n == 0) return;
    uint8_t text[LEISTE_LEN] = {'0', ' ', '1', '\n'};
    if (lage == 1) text[0] = '1';
    if (offen == 0) text[2] = '0';
    (void)storage::write_file_atomic(p.leiste, text, LEISTE_LEN);  // not retried; the next change writes again
}

}  // namespace tamrel_app

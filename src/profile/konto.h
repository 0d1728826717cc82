// The history, the bookmarks and the tab-strip placement kept in the profile folder between runs:
// the two record stores' lifetime in the shell (load at start-up, publish, record visits, save
// what changed) and the small tab-strip file.
#pragma once
#include <cstdint>

#include "profile/store.h"
#include "profile/storage.h"

// The paths of the profile's files, made once by the shell from the profile folder: the two store
// bases (".1" and ".2" are added to them) and the tab-strip file. A length of 0 means "no path":
// nothing is then read or written there.
struct ProfilePaths {
    char verlauf[storage::PATH_CAP];  // history base: <profile>/verlauf
    uint64_t verlauf_n;
    char lesez[storage::PATH_CAP];    // bookmark base: <profile>/lesez
    uint64_t lesez_n;
    char leiste[storage::PATH_CAP];   // tab strip: <profile>/leiste
    uint64_t leiste_n;
};

namespace tamrel_app {

// Null before account_load and after shutdown.
extern RecordStore* history_store;
extern RecordStore* bookmark_store;
// 1 while the store holds changes not yet saved; cleared only by a complete save.
extern uint32_t history_changed;
extern uint32_t bookmark_changed;

constexpr int64_t HISTORY_SAVE_EVERY = 60;  // seconds between periodic saves of changed stores
constexpr uint64_t LEISTE_LEN = 4;

// Sets up both stores, publishes them and loads them from their files; with logging on writes the
// line "ACCOUNT <history records> <bookmarks> 0".
void account_load(const ProfilePaths& p, RecordStore& history, RecordStore& bookmarks, uint8_t laut);
// Saves each published store whose changed flag is set; a failed save keeps its flag.
// What did not reach the disk, as bits (0: everything that changed was saved); a store that failed
// stays marked changed and is tried again.
constexpr uint32_t SAVE_VERLAUF_FEHLT = 1;
constexpr uint32_t SAVE_LESEZ_FEHLT = 2;
uint32_t account_save(const ProfilePaths& p);
// The periodic save: saves changed stores when HISTORY_SAVE_EVERY seconds have passed since the
// last save (or the clock went back). The shell calls it from its main loop.
uint32_t account_tick(const ProfilePaths& p, int64_t now);
// Records a visit with the current time. When the history is full, the least recently visited
// page makes room for a new address.
void history_remember(const uint8_t* addr, uint64_t addr_len, const uint8_t* title, uint64_t title_len);
// Wall-clock seconds since 1970 (the real-time clock, or the test clock).
int64_t jetzt_sekunden();
// Replaces the real-time clock (tests); null restores it.
void jetzt_quelle_setzen(int64_t (*now)());

// The tab-strip file, 4 bytes: "1" for a left column else "0", a blank, "0" when the column is
// collapsed else "1", a newline. Loading changes the fields only as far as the file reaches.
void leiste_laden(const ProfilePaths& p, uint32_t& lage, uint32_t& offen);
void leiste_sichern(const ProfilePaths& p, uint32_t lage, uint32_t offen);

}  // namespace tamrel_app

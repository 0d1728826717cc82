// A record store on disk: two files, base + ".1" and base + ".2", written in turn so that the
// older copy stays readable whatever happens to a save. Each file is
//   "TAMREL-ABLAGE 1 " generation " " revision "\n" body "\nENDE " body-length "\n"
// with the store's JSON form as the body. The generation (one counter for all stores) tells which
// copy is newer; the trailer tells whether a file was written to its end.
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "profile/store.h"

namespace storage {

constexpr uint64_t PATH_CAP = 640;          // path buffers, the terminating zero included
constexpr uint64_t FILE_MAX = 64u << 20;    // larger files are not read
constexpr uint64_t MIN_FILE = 19;

// Writes a new copy over the store's older file (through a temporary file that is flushed and
// renamed into place), over the other file when the older one's place takes none; 1 when the copy
// is complete on disk. Generations compare as serial numbers, so the counter may wrap.
[[nodiscard]] uint8_t storage_save(RecordStore& s, const uint8_t* base, uint64_t base_len);
// Fills the store from its newest copy whose body reads; 1 on success. Files that fail to check
// or to read are renamed aside (base + ".N.defekt") and the store stays empty when none reads.
[[nodiscard]] uint8_t storage_load(RecordStore& s, const uint8_t* base, uint64_t base_len);
uint64_t storage_gen();
// Sets the counter (tests: the counter otherwise lives for the whole process).
void storage_gen_reset(uint64_t g);

// base + "." + digit + zero byte into out; answers base_len + 2, or 0 when base_len + 3 is not
// below cap.
uint64_t build_path(const uint8_t* base, uint64_t base_len, uint8_t digit, char* out, uint64_t cap);
// Checks one file; its generation on success.
uint8_t pruefen(const char* path, uint64_t& gen);
// Checks one file and loads its body and revision into the store.
uint8_t read_in(RecordStore& s, const char* path);

// Steps of the check, on a whole file image.
uint8_t read_header(const Buf& img, uint64_t& gen, uint64_t& rev, uint64_t& body_start);
// Skips blanks (0x20 only), reads decimal digits; 1 when a digit was read and the number fits in
// 64 bits.
uint8_t read_number(const Buf& img, uint64_t& pos, uint64_t& value);
// Position of the last trailer marker, 0 when there is none.
uint64_t end_of(const Buf& img);
uint8_t check_end(const Buf& img, uint64_t body_start);
// The whole check; on success the generation, the revision and the body's bounds [start, end).
uint8_t check_image(const Buf& img, uint64_t& gen, uint64_t& rev, uint64_t& body_start, uint64_t& body_end);
// Check and load from an image already in memory.
uint8_t load_image(RecordStore& s, const Buf& img, uint64_t& gen);
// Builds the whole file of a store with generation gen; or its header line and its trailer alone
// (appended to out).
void build_image(const RecordStore& s, uint64_t gen, Buf& out);
void build_head(const RecordStore& s, uint64_t gen, Buf& out);
void build_tail(uint64_t body_len, Buf& out);

// File helpers. read_file empties out and reads the whole file (at most FILE_MAX bytes).
[[nodiscard]] uint8_t read_file(const char* path, Buf& out);
// Writes path + ".neu" (mode 0600), flushes it to the device, renames it over path and flushes
// the folder; 1 when all of it succeeded.
[[nodiscard]] uint8_t write_file_atomic(const char* path, const uint8_t* bytes, uint64_t n);
struct Chunk {
    const uint8_t* ptr;
    uint64_t len;
};
[[nodiscard]] uint8_t write_chunks_atomic(const char* path, const Chunk* chunks, uint64_t count);

}  // namespace storage

// Saving a fetched body that is not shown as a page: the download folder, created with its parents,
// a name not taken yet (numbered "name (2).ext" up to 999), an exclusive create, and the German
// report line. A file whose write fails is removed again; an existing file is never overwritten.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

namespace down {

constexpr uint64_t PATH_CAP = 4096;   // path buffers; 4,095 bytes and the NUL
constexpr uint64_t NAME_CAP = 512;    // a file name and its numbered forms
constexpr uint64_t EXT_CAP = 16;
constexpr uint64_t EXT_MAX = 12;      // longer endings are no extension
constexpr uint32_t NUMMER_MAX = 999;
constexpr uint32_t DIR_MODE = 0755;
constexpr uint32_t FILE_MODE = 0644;
constexpr uint32_t WRITE_RETRIES = 8;  // interrupted writes repeated

// The folder: "/sdcard/Download" when it opens, else HOME's value and "/Downloads", else
// "./downloads"; NUL-terminated in out, cut to cap - 1. env is a null-terminated list of
// "NAME=value" entries (the process environment) or null. The length written.
uint64_t dl_default_dir(const char* const* env, char* out, uint64_t cap);
// Writes the data into a new file named name (or a numbered form) in the folder, which is created
// first. 1 with the path (NUL-terminated) and its length; 0 with length 0. A name that could leave
// the folder (empty, ".", "..", containing "/" or NUL) is refused.
uint8_t dl_save(const char* folder, uint64_t folder_n, const char* name, uint64_t name_n, const uint8_t* data,
                uint64_t data_n, char* out, uint64_t cap, uint64_t* out_n);
// The same in three steps, for a body written as it arrives: a new file (the descriptor, or -1
// with length 0), its bytes (0 when a write failed), and the end: keep 0, or a failed close,
// removes the file again. dl_close answers whether the file stays.
int64_t dl_open(const char* folder, uint64_t folder_n, const char* name, uint64_t name_n, char* out, uint64_t cap,
                uint64_t* out_n);
uint8_t dl_write(int64_t fd, const uint8_t* data, uint64_t data_n);
uint8_t dl_close(int64_t fd, const char* path, uint64_t path_n, uint8_t keep);
// "Datei NAME gespeichert unter PATH, SIZE Oktett\n" and, when risky, the hint line.
void dl_report(Buf& out, const char* name, uint64_t name_n, const char* path, uint64_t path_n, uint64_t size,
               uint32_t risky);
uint8_t dl_exists(const char* path, uint64_t n);
// 1 when every folder of the path exists afterwards.
uint8_t dl_mkdirs(const char* path, uint64_t n);
// folder, "/" (unless the folder is empty or ends in one) and name, NUL-terminated, cut to cap - 1.
uint64_t dl_join(const char* folder, uint64_t folder_n, const char* name, uint64_t name_n, char* out, uint64_t cap);
// "stem (k).ext" with the extension lowered; 0 when it does not fit.
uint64_t numbered(const char* name, uint64_t name_n, uint32_t k, char* out, uint64_t cap);
// Copies while both count and limit allow; the new position.
uint64_t copy_in(char* out, uint64_t pos, const char* bytes, uint64_t count, uint64_t limit);
// The lower-cased part after the last "."; empty when none or longer than EXT_MAX.
uint64_t ext_of(const char* name, uint64_t n, char* out);

}  // namespace down

// System faces and fallback fonts: a fixed list of font files at fixed Windows, Linux and Android
// paths, read whole into memory once and kept for the life of the process (sets borrow the bytes).
//
// System faces register the bold, italic and semibold members of the primary family and the
// common named families under family hashes so face matching finds them by name. Fallback fonts
// cover what the named faces lack: colour emoji and symbols are read at start-up, CJK, Kana,
// Hangul, Indic and Thai only once face matching has met a character of their group.
//
// Only paths absolute on the host are ever opened: on POSIX hosts the Windows paths of the list
// are relative and would name files under the working directory.
//
// One thread: all state is process-wide and unguarded.
#pragma once
#include <cstdint>

#include "text/metrics.h"

struct SystemFace {
    const uint8_t* data;  // the file's bytes, kept for the life of the process
    uint64_t length;
    uint32_t family;   // family hash of the registered name
    uint32_t generic;  // 0 serif, 1 sans-serif, 2 monospace
    uint32_t weight;   // 400, 600 or 700
    uint32_t italic;
};

namespace fallback {

constexpr uint32_t SYSFACES_MAX = 16;
constexpr uint32_t FALLBACKS_MAX = 10;
constexpr uint64_t FILE_MIN = 12;
constexpr uint64_t FILE_MAX = 64ull << 20;

bool path_absolute(const char* path);
[[nodiscard]] bool fb_read(const char* path, uint8_t** data, uint64_t* len);
bool sf_exists(const char* path);
bool sf_try(const char* path, const char* name, uint64_t name_len, uint32_t generic, uint32_t weight,
            uint32_t italic);
void sysfaces_init();
void sysfaces_add_all(FontSet& set);
bool fb_try(const char* path, bool colour);
bool load_emoji(const char* path);
bool load_symbol();
bool load_cjk();
bool load_kana();
bool load_hangul();
bool load_indic();
bool load_thai();
void fallback_init(const char* path);
void fallback_add_all(FontSet& set);
bool fallback_load_missing(FontSet& set);
uint64_t fallback_count();

// What the module holds, for the statistics and the tests.
uint64_t sysface_count();
const SystemFace* sysface(uint64_t index);
uint32_t base_family();
uint64_t loaded_groups();
const uint8_t* fallback_data(uint64_t index, uint64_t* len);

}  // namespace fallback

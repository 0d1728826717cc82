// The public suffix list: the published file, loaded into an open-addressing hash table of rules
// (spans of the file text), answering where a host's public suffix and its registrable domain
// begin. Without a list every host's public suffix is its last label.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

struct Psl {
    Buf text;     // the whole file; rules are spans of it
    Buf offsets;  // u64 per slot: start of a rule, or all bits set for an empty slot
    Buf lengths;  // u64 per slot
    uint64_t capacity;  // slots, a power of two
    uint64_t count;     // rules stored
    uint8_t loaded;
};

namespace psl {

constexpr uint64_t EMPTY = ~uint64_t(0);
constexpr uint64_t FIRST_CAPACITY = 16;
constexpr uint64_t WORK = 300;  // "!" or "*" and a candidate are built in this many bytes
constexpr uint32_t FNV_BASIS = 2166136261u;
constexpr uint32_t FNV_PRIME = 16777619u;

Psl& psl_new(Psl& p);
[[nodiscard]] int psl_init(Psl& p, const char* path);
uint64_t psl_suffix_start(const Psl& p, const uint8_t* host, uint64_t n);
uint64_t psl_registrable_start(const Psl& p, const uint8_t* host, uint64_t n);
int psl_is_public_suffix(const Psl& p, const uint8_t* host, uint64_t n);
int psl_may_set_domain(const Psl& p, const uint8_t* host, uint64_t n);
void psl_free(Psl& p);
inline uint8_t psl_loaded(const Psl& p) { return p.loaded; }
inline uint64_t psl_rules(const Psl& p) { return p.count; }
uint64_t slot_off(const Psl& p, uint64_t slot);
uint64_t slot_len(const Psl& p, uint64_t slot);
inline uint8_t lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }
uint32_t hash_of(const uint8_t* s, uint64_t n);
int eq_ci(const uint8_t* a, const uint8_t* b, uint64_t n);
void insert(Psl& p, uint64_t off, uint64_t n);
int contains(const Psl& p, const uint8_t* s, uint64_t n);
uint64_t label_count(const uint8_t* host, uint64_t n);
uint64_t suffix_at(const uint8_t* host, uint64_t n, uint64_t i);
int host_is_valid(const uint8_t* host, uint64_t n);

}  // namespace psl

// A general string library: borrowed byte views (Span), growable byte strings (Bytes), ASCII
// classes and case, search, trimming, splitting, building; an atom table; UTF-8 reading and
// validation, UTF-16 strings (Str16) and conversions between UTF-8, WTF-8 and UTF-16.
//
// Positions and lengths count bytes (units for Str16). Character classes and case rules are
// ASCII only. A Span handed to an operation that writes a Bytes must not lie in that Bytes's
// block, except where an operation says otherwise.
//
// The records keep their fields' names, so the length of a Span, Bytes or Str16 is read as the
// field x.length (a method of the same name cannot stand beside it); str::length answers it too.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

namespace str {

constexpr uint64_t npos = 0xFFFFFFFFFFFFFFFFull;
constexpr uint64_t BYTES_FIRST_CAP = 32;
constexpr uint64_t STR16_FIRST_CAP = 16;
// Growth refuses capacities beyond this many bytes; the write that asked then drops its data.
constexpr uint64_t GROW_LIMIT = uint64_t(1) << 60;

struct Bytes;

struct Span {
    const uint8_t* data;
    uint64_t length;

    int is_empty() const;
    uint32_t chars(uint64_t i) const;
    Span part(uint64_t start, uint64_t count) const;
    Span ab(uint64_t start) const;
    Span to(uint64_t n) const;
    int equal(Span b) const;
    int64_t compare(Span b) const;
    int equal_without_case(Span b) const;
    int starts_with(Span b) const;
    int ends_with(Span b) const;
    uint64_t find(Span needle) const;
    uint64_t find_back(Span needle) const;
    uint64_t find_char(uint32_t byte) const;
    int contains(Span needle) const;
    uint64_t count_char(uint32_t byte) const;
    uint64_t count_part(Span needle) const;
    Span trim() const;
    Span trim_left() const;
    Span trim_right() const;
    Span without_prefix(Span prefix) const;
    Span without_suffix(Span suffix) const;
    uint64_t utf8_char() const;
    Span utf8_part(uint64_t first, uint64_t count) const;
};

// Same layout as Buf: the block is whole pages owned by the record; all zero when empty.
struct Bytes {
    uint8_t* data;
    uint64_t length;
    uint64_t capacity;

    uint32_t at(uint64_t i) const;
    int equal(const Bytes& b) const;
    Span span() const;
    void add(uint32_t byte);
    void clear();
    void free();
    void append(Span s);
    void set(Span s);
    void repeat(Span s, uint64_t n);
    void big_here();
    void small_here();
    void write(int32_t fd) const;
    int is_text() const;
};

struct Divisor {
    Span text;
    Span separator;     // empty in white-space mode
    uint64_t position;  // where the next part starts
    uint32_t mode;      // DIVIDE_AT_SEPARATOR or DIVIDE_AT_WHITESPACE
    uint8_t done;       // 1 once the last part has been given
};
constexpr uint32_t DIVIDE_AT_SEPARATOR = 0;
constexpr uint32_t DIVIDE_AT_WHITESPACE = 1;

// Memory routines.
// One implementation in mem serves them all; these are its names here.
using mem::heap_alloc;
using mem::heap_free;
using mem::ld16;
using mem::ld32;
using mem::ld64;
using mem::ld8;
using mem::mem_eq;
using mem::mem_zero;
using mem::page_round;
using mem::st16;
using mem::st32;
using mem::st64;
using mem::st8;
// Forward, one byte at a time.
inline void mem_copy(void* dst, const void* src, uint64_t n) { mem::mem_copy_forward(dst, src, n); }
void write_all(int32_t fd, const void* p, uint64_t n);

// Byte strings.
void bytes_init(Bytes& b);
Bytes bytes_new();
void bytes_free(Bytes& b);
void bytes_reserve(Bytes& b, uint64_t n);
void bytes_push(Bytes& b, uint32_t byte);
// The n bytes may lie in b's own block.
void bytes_append(Bytes& b, const void* p, uint64_t n);
uint64_t bytes_len(const Bytes& b);
uint32_t bytes_at(const Bytes& b, uint64_t i);
void bytes_clear(Bytes& b);
int bytes_eq(const Bytes& a, const Bytes& b);
void bytes_write(int32_t fd, const Bytes& b);
Span span_of_bytes(const Bytes& b);

// Spans.
Span span(const void* p, uint64_t n);
Span span_empty();
uint64_t c_length(const char* p);
Span span_of_c(const char* p);
int is_empty(Span s);
uint64_t length(Span s);
uint32_t chars(Span s, uint64_t i);
Span span_part(Span s, uint64_t start, uint64_t count);
Span span_ab(Span s, uint64_t start);
Span span_to(Span s, uint64_t n);

// Character classes and case.
int is_whitespace(uint32_t c);
int is_digit(uint32_t c);
int is_hex_digit(uint32_t c);
int is_upper_letter(uint32_t c);
int is_lower_letter(uint32_t c);
int is_letter(uint32_t c);
int is_alphanumeric(uint32_t c);
int64_t hex_value(uint32_t c);
uint32_t big_char(uint32_t c);
uint32_t small_char(uint32_t c);

// Comparison.
int equal(Span a, Span b);
int64_t compare(Span a, Span b);
int equal_without_case(Span a, Span b);
int64_t compare_without_case(Span a, Span b);
int starts_with(Span a, Span b);
int ends_with(Span a, Span b);

// Search; npos when nothing is found.
uint64_t find_char_ab(Span s, uint32_t byte, uint64_t start);
uint64_t find_char(Span s, uint32_t byte);
uint64_t find_char_back(Span s, uint32_t byte);
uint64_t find_ab(Span s, Span needle, uint64_t start);
uint64_t find(Span s, Span needle);
uint64_t find_back(Span s, Span needle);
int contains(Span s, Span needle);
int contains_char(Span s, uint32_t byte);
uint64_t count_char(Span s, uint32_t byte);
uint64_t count_part(Span s, Span needle);
uint64_t find_not_out(Span s, Span set, uint64_t start);

// Trimming and affixes; each answers a Span inside the input.
Span trim_left(Span s);
Span trim_right(Span s);
Span trim(Span s);
Span trim_set(Span s, Span set);
Span without_prefix(Span s, Span prefix);
Span without_suffix(Span s, Span suffix);

// Splitting.
Divisor divisor_new(Span text, Span separator);
Divisor divisor_whitespace(Span text);
int divisor_next(Divisor& d, Span& out);
uint64_t parts_count(Span text, Span separator);

// Building.
void append(Bytes& b, Span s);
void append_char(Bytes& b, uint32_t byte);
void set(Bytes& b, Span s);
void repeat(Bytes& b, Span s, uint64_t n);
void join_part(Bytes& b, Span part, Span separator);
void fill_left(Bytes& b, Span s, uint64_t width, uint32_t fill);
void fill_right(Bytes& b, Span s, uint64_t width, uint32_t fill);
void after_big(Bytes& b, Span s);
void after_small(Bytes& b, Span s);
void big_here(Bytes& b);
void small_here(Bytes& b);
uint64_t replace(Bytes& out, Span text, Span old_text, Span new_text);
uint64_t replace_first(Bytes& out, Span text, Span old_text, Span new_text);
uint64_t replace_char_here(Bytes& b, uint32_t old_byte, uint32_t new_byte);

// Atom table: interns byte strings as ids 0, 1, 2, ... in order of first sight.
struct AtomTable {
    uint8_t* arena;           // the texts back to back
    uint64_t arena_used;
    uint64_t arena_capacity;  // ATOM_FIRST_ARENA at first
    uint64_t* entries;        // two words per atom: offset in the arena, length
    uint64_t count;
    uint64_t entry_capacity;  // ATOM_FIRST_ENTRIES at first
    uint32_t* slots;          // 0 for an empty slot, else atom id + 1
    uint64_t slot_count;      // a power of two, ATOM_FIRST_SLOTS at first
};
constexpr uint64_t ATOM_FIRST_ARENA = 65536;
constexpr uint64_t ATOM_FIRST_ENTRIES = 1024;
constexpr uint64_t ATOM_FIRST_SLOTS = 4096;
// What interning answers when the table could not take a new text (no memory, a table that
// was never set up, or ids exhausted). atom_text gives the empty text for it.
constexpr uint32_t ATOM_NONE = 0xFFFFFFFFu;

void atom_table_init(AtomTable& t);
void atom_free(AtomTable& t);
// The n bytes may lie in the table's own arena.
uint32_t atom_intern_raw(AtomTable& t, const void* p, uint64_t n);
uint32_t atom_intern(AtomTable& t, const Bytes& b);
uint64_t atom_hash(const void* p, uint64_t n);
uint64_t atom_count(const AtomTable& t);
// For an id at or above the count these answer 0, 0 and null.
uint64_t atom_off(const AtomTable& t, uint64_t id);
uint64_t atom_len(const AtomTable& t, uint64_t id);
const uint8_t* atom_ptr(const AtomTable& t, uint64_t id);  // valid until the arena next grows
void atom_text(const AtomTable& t, uint64_t id, Bytes& out);
int atom_eq(uint64_t a, uint64_t b);  // compares the low 32 bits
void atom_rehash(AtomTable& t);
void atom_grow_arena(AtomTable& t, uint64_t n);
void atom_grow_ents(AtomTable& t);

// UTF-8.
struct Utf8Read {
    uint32_t code_point;
    uint64_t length;  // bytes taken; 0 at the end of the text
    uint8_t valid;
};

int utf8_is_valid(const void* p, uint64_t n);
int bytes_is_str(const Bytes& b);
int is_cont_byte(uint32_t c);
Utf8Read utf8_bad_char();
Utf8Read utf8_read(Span s, uint64_t i);
uint64_t utf8_next(Span s, uint64_t i);
uint64_t utf8_before(Span s, uint64_t i);
int utf8_is_limit(Span s, uint64_t i);
uint64_t utf8_count(Span s);
Span utf8_part(Span s, uint64_t first, uint64_t count);
// Writes values up to U+10FFFF (surrogates included) in their own form, larger ones as U+FFFD.
void utf8_push_cp(Bytes& b, uint32_t c);
void utf8_append(Bytes& b, uint32_t c);

// UTF-16 strings.
struct Str16 {
    uint16_t* data;
    uint64_t length;    // in units
    uint64_t capacity;  // in units; the block holds 2 x capacity bytes

    uint32_t at(uint64_t i) const;
    int equal(const Str16& b) const;
    void add(uint32_t unit);
    void add_cp(uint32_t c);
    void set_at(uint64_t i, uint32_t unit);
    void clear();
    void free();
};

void str16_init(Str16& s);
Str16 str16_new();
void str16_free(Str16& s);
void str16_reserve(Str16& s, uint64_t n);
void str16_push(Str16& s, uint32_t unit);
void str16_push_cp(Str16& s, uint32_t c);
uint64_t str16_len(const Str16& s);
uint32_t str16_at(const Str16& s, uint64_t i);
void str16_set(Str16& s, uint64_t i, uint32_t unit);
void str16_clear(Str16& s);
int str16_eq(const Str16& a, const Str16& b);
int is_high_surrogate(uint32_t v);
int is_low_surrogate(uint32_t v);
int is_surrogate(uint32_t v);
uint32_t combine_surrogates(uint32_t high, uint32_t low);

// Conversions; each empties its destination first.
[[nodiscard]] int str16_to_utf8(const Str16& src, Bytes& dst);  // 0 on an unpaired surrogate
void str16_to_utf8_lossy(const Str16& src, Bytes& dst);
void str16_to_wtf8(const Str16& src, Bytes& dst);
void wtf8_to_str16(const Bytes& src, Str16& dst);
void utf8_to_str16(const Bytes& src, Str16& dst);

// Method forms.
inline int Span::is_empty() const { return str::is_empty(*this); }
inline uint32_t Span::chars(uint64_t i) const { return str::chars(*this, i); }
inline Span Span::part(uint64_t start, uint64_t count) const { return span_part(*this, start, count); }
inline Span Span::ab(uint64_t start) const { return span_ab(*this, start); }
inline Span Span::to(uint64_t n) const { return span_to(*this, n); }
inline int Span::equal(Span b) const { return str::equal(*this, b); }
inline int64_t Span::compare(Span b) const { return str::compare(*this, b); }
inline int Span::equal_without_case(Span b) const { return str::equal_without_case(*this, b); }
inline int Span::starts_with(Span b) const { return str::starts_with(*this, b); }
inline int Span::ends_with(Span b) const { return str::ends_with(*this, b); }
inline uint64_t Span::find(Span needle) const { return str::find(*this, needle); }
inline uint64_t Span::find_back(Span needle) const { return str::find_back(*this, needle); }
inline uint64_t Span::find_char(uint32_t byte) const { return str::find_char(*this, byte); }
inline int Span::contains(Span needle) const { return str::contains(*this, needle); }
inline uint64_t Span::count_char(uint32_t byte) const { return str::count_char(*this, byte); }
inline uint64_t Span::count_part(Span needle) const { return str::count_part(*this, needle); }
inline Span Span::trim() const { return str::trim(*this); }
inline Span Span::trim_left() const { return str::trim_left(*this); }
inline Span Span::trim_right() const { return str::trim_right(*this); }
inline Span Span::without_prefix(Span prefix) const { return str::without_prefix(*this, prefix); }
inline Span Span::without_suffix(Span suffix) const { return str::without_suffix(*this, suffix); }
inline uint64_t Span::utf8_char() const { return utf8_count(*this); }
inline Span Span::utf8_part(uint64_t first, uint64_t count) const { return str::utf8_part(*this, first, count); }

inline uint32_t Bytes::at(uint64_t i) const { return bytes_at(*this, i); }
inline int Bytes::equal(const Bytes& b) const { return bytes_eq(*this, b); }
inline Span Bytes::span() const { return span_of_bytes(*this); }
inline void Bytes::add(uint32_t byte) { bytes_push(*this, byte); }
inline void Bytes::clear() { bytes_clear(*this); }
inline void Bytes::free() { bytes_free(*this); }
inline void Bytes::append(Span s) { str::append(*this, s); }
inline void Bytes::set(Span s) { str::set(*this, s); }
inline void Bytes::repeat(Span s, uint64_t n) { str::repeat(*this, s, n); }
inline void Bytes::big_here() { str::big_here(*this); }
inline void Bytes::small_here() { str::small_here(*this); }
inline void Bytes::write(int32_t fd) const { bytes_write(fd, *this); }
inline int Bytes::is_text() const { return bytes_is_str(*this); }

inline uint32_t Str16::at(uint64_t i) const { return str16_at(*this, i); }
inline int Str16::equal(const Str16& b) const { return str16_eq(*this, b); }
inline void Str16::add(uint32_t unit) { str16_push(*this, unit); }
inline void Str16::add_cp(uint32_t c) { str16_push_cp(*this, c); }
inline void Str16::set_at(uint64_t i, uint32_t unit) { str16_set(*this, i, unit); }
inline void Str16::clear() { str16_clear(*this); }
inline void Str16::free() { str16_free(*this); }

}  // namespace str

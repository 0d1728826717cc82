// How the address field shows a host: every Punycode label is decoded and shown in Unicode unless
// it looks like an imitation of another name (scripts that must not meet, a label wholly of
// Cyrillic or Greek Latin look-alikes, digits of two systems, invisible, separator-like or symbol
// characters); such a label stays in its "xn--" form and the first reason is handed back.
// Classification by comparisons only: no tables, no memory beyond the output.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

enum IdnReason : uint32_t {
    IdnOk = 0,
    IdnNoPunycode = 1,
    IdnMixedScripts = 2,
    IdnForeignLookalike = 3,
    IdnMixedDigits = 4,
    IdnDangerous = 5,
    IdnTooLong = 6,
    IdnBroken = 7,
};

namespace idn {

constexpr uint64_t LABEL_CPS = 128;

// Coarse scripts.
constexpr uint32_t S_NEUTRAL = 0;
constexpr uint32_t S_LATIN = 1;
constexpr uint32_t S_CYRILLIC = 2;
constexpr uint32_t S_GREEK = 3;
constexpr uint32_t S_HAN = 4;
constexpr uint32_t S_KANA = 5;
constexpr uint32_t S_HANGUL = 6;
constexpr uint32_t S_ARABIC = 7;
constexpr uint32_t S_HEBREW = 8;
constexpr uint32_t S_OTHER = 9;

uint32_t host_display(const uint8_t* host, uint64_t n, Buf& out);
uint32_t host_check(const uint8_t* host, uint64_t n);
void idn_reason(uint32_t reason, Buf& out);
uint32_t label_display(const uint8_t* label, uint64_t n, Buf& out);
uint32_t label_check(const uint32_t* cps, uint64_t count);
int label_is_ace(const uint8_t* label, uint64_t n);
int64_t punycode_decode(const uint8_t* p, uint64_t n, uint32_t out[LABEL_CPS]);
uint32_t script_of(uint32_t cp);
int code_is_confusable_latin(uint32_t cp);
int code_is_dangerous(uint32_t cp);
uint32_t digit_system(uint32_t cp);
void push_utf8(uint32_t cp, Buf& out);
uint32_t digit_value(uint8_t c);
uint32_t adapt(uint32_t delta, uint32_t numpoints, bool first);

}  // namespace idn

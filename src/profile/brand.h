// The product identity texts: fixed zero-padded fields.
#pragma once
#include <cstdint>

namespace brand {

const uint8_t* produkt();
uint64_t produkt_n();
const uint8_t* kern();
uint64_t kern_n();
const uint8_t* hersteller();
uint64_t hersteller_n();
const uint8_t* kurz();
uint64_t kurz_n();
const uint8_t* kernkurz();
uint64_t kernkurz_n();
const uint8_t* web();
uint64_t web_n();
const uint8_t* feed();
uint64_t feed_n();
uint64_t len_from(const uint8_t* text, uint64_t max);
// Appends the zero-terminated source at pos until its end or the capacity; the new position.
uint64_t anhaengen(uint8_t* dst, uint64_t pos, const uint8_t* src, uint64_t cap);

}  // namespace brand

/*
 * Holds the product's names and addresses in one constant record and hands out pointers into it,
 * with byte lengths that len_from counts afresh on each call.
 */
#include "profile/brand.h"

namespace brand {
namespace {

// A text must stay shorter than its field so that a zero byte follows it; anhaengen reads up to
// that zero and knows no field size.
struct Fields {
    uint8_t produkt[32];
    uint8_t kern[32];
    uint8_t hersteller[32];
    uint8_t kurz[32];
    uint8_t kernkurz[32];
    uint8_t web[96];
    uint8_t feed[96];
};

constexpr Fields F = {
    "Tamrel", "Vorin", "Orvanix", "tamrel", "vorin", "https://tamrel.orvanix.example/", "https://tamrel.orvanix.example/feed",
};

}  // namespace

// Stops at max, so a text that fills its field is still measured without reading past it.
uint64_t len_from(const uint8_t* t, uint64_t max) {
    uint64_t n = 0;
    while (n < max && t[n]) n++;
    return n;
}

const uint8_t* produkt() { return F.produkt; }
uint64_t produkt_n() { return len_from(F.produkt, 32); }
const uint8_t* kern() { return F.kern; }
uint64_t kern_n() { return len_from(F.kern, 32); }
const uint8_t* hersteller() { return F.hersteller; }
uint64_t hersteller_n() { return len_from(F.hersteller, 32); }
const uint8_t* kurz() { return F.kurz; }
uint64_t kurz_n() { return len_from(F.kurz, 32); }
const uint8_t* kernkurz() { return F.kernkurz; }
uint64_t kernkurz_n() { return len_from(F.kernkurz, 32); }
const uint8_t* web() { return F.web; }
uint64_t web_n() { return len_from(F.web, 96); }
const uint8_t* feed() { return F.feed; }
uint64_t feed_n() { return len_from(F.feed, 96); }

// Writes no terminator; a pos already at cap comes back unchanged.
uint64_t anhaengen(uint8_t* dst, uint64_t pos, const uint8_t* src, uint64_t cap) {
    for (uint64_t i = 0; src[i] && pos < cap; i++) dst[pos++] = src[i];
    return pos;
}

}  // namespace brand

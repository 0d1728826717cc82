// The page's images: every source the laid-out page lists as pending in its image store is
// brought in (a data: address decoded in place, a file: address of a local page read from disk,
// anything else fetched over the HTTP client) and handed to the store, which decodes it.
#pragma once
#include <cstdint>

#include "foundation/mem.h"

struct HttpClient;
struct ImageStore;

namespace tamrel_app {

// Counters of the last call.
struct BildZaehler {
    uint64_t pending;  // sources listed when the call began
    uint64_t added;
    uint64_t failed;
};
extern BildZaehler bild_zaehler;

// Time one image fetch may take from its request to its last byte, in microseconds: a body that
// never ends, or trickles, is cut off then and the image fails.
constexpr uint64_t BILD_FRIST_US = 20000000;
extern uint64_t bild_frist_us;
// Time one call may spend on the network in all: past it no further request is made, and the
// sources not yet fetched fail without being entered, so a later call can still bring them in.
constexpr uint64_t BILD_STUFE_US = 60000000;
extern uint64_t bild_stufe_us;

// Trace lines (tag and two or three numbers); the slot is empty while diagnostic lines are off.
extern void (*sag_hook)(const char* tag, uint64_t tag_len, const int64_t* v, uint32_t n);
void sag(const char* tag, uint64_t tag_len, int64_t a, int64_t b);
void sag3(const char* tag, uint64_t tag_len, int64_t a, int64_t b, int64_t c);

// Brings the store's pending images in; page_url is the document's final address, the base of
// every source. client may be null (then only data: and local file: images load). Answers the
// number of sources the store took an entry for, whether or not its bytes decoded.
uint64_t hole_bilder(HttpClient* client, const uint8_t* page_url, uint64_t url_n, ImageStore& images);

}  // namespace tamrel_app

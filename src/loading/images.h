// The decoded-image store of a page (up to 192 images keyed by their absolute address), data:
// URLs, the attacher's breath, and the walks that list the images a laid-out page still needs
// and give its boxes the decoded ones.
//
//   images.cpp          the store, format sniffing, data: URLs, the breath
//   images_attach.cpp   the collect, attach and inline svg walks, svg serialisation
#pragma once
#include <cstdint>

#include "foundation/mem.h"
#include "foundation/names.h"
#include "html/node.h"
#include "image/image.h"

struct Box;

constexpr uint64_t IMG_STORE_MAX = 192;

// States of ImageStore.decoded.
constexpr uint8_t IMG_NONE = 0;     // no bytes, or bytes that do not decode
constexpr uint8_t IMG_DECODED = 1;
constexpr uint8_t IMG_WAITING = 2;  // the file is kept; decoded when it comes into view
constexpr uint64_t IMG_BUDGET = uint64_t(256) << 20;

struct FontSet;

struct ImageStore {
    Image entries[IMG_STORE_MAX];
    uint64_t url_off[IMG_STORE_MAX];
    uint64_t url_len[IMG_STORE_MAX];
    Buf url_bytes;
    uint8_t decoded[IMG_STORE_MAX];
    uint64_t count;
    uint64_t pend_off[IMG_STORE_MAX];
    uint64_t pend_len[IMG_STORE_MAX];
    Buf pend_bytes;
    uint64_t pend_count;
    // The pending sources of boxes that start above view_h (CSS pixels from the page's top: the
    // first screenful) come first in the list, pend_view of them; a view_h of 0 counts every box.
    double view_h;
    uint64_t pend_view;
    // The address of the page the store serves: the walks resolve image addresses against it, so
    // every key is an absolute address. Set per page load by img_store_seite.
    Buf base;
    Buf scratch;  // the walks' resolved addresses and attribute texts
    const FontSet* font;  // the page's fonts, for text in SVG images; null draws no text
    // With aufschub 1 a PNG, JPEG or WebP entry is not decoded when it is added: it keeps its file
    // (src) and the size its header gives (nat_w, nat_h), and is decoded once a box showing it
    // comes into view, at the size the page draws it (img_nachholen). With 0 every entry is
    // decoded whole when it is added.
    uint8_t aufschub;
    double dpr;  // device pixels per CSS pixel, for the drawn size; 0 counts as 1
    Buf src[IMG_STORE_MAX];
    uint64_t nat_w[IMG_STORE_MAX];  // image pixels
    uint64_t nat_h[IMG_STORE_MAX];
    // From the last collection: the page extent (CSS pixels) of the boxes that show the entry
    // (top > bottom: none seen), the largest of their border boxes, and whether one of them
    // shows it as a background or mask, whose tiles read the raster at its own size.
    double top[IMG_STORE_MAX];
    double bottom[IMG_STORE_MAX];
    double want_w[IMG_STORE_MAX];
    double want_h[IMG_STORE_MAX];
    uint8_t whole[IMG_STORE_MAX];
    // Bytes of decoded pixels the waiting kind of entry may hold in all: past it the rasters
    // farthest from the view are let go (the entry waits again, its file kept) and quiet turns
    // decode no more. Images in view are decoded whatever it says.
    uint64_t budget;
    // An SVG entry keeps its document and is drawn only when painted: at the device size of the
    // box that shows it (svg_sized, the last size asked for), or at its own size into the entry
    // when something reads its pixels (img_raster). Its entry holds the size and density of that
    // own-size raster from the start, with no pixels.
    Buf svg_src[IMG_STORE_MAX];
    Image svg_sized[IMG_STORE_MAX];
};

namespace images {

constexpr uint64_t URL_MAX = 262144;

// ---- Store

ImageStore& img_store_new(ImageStore& s);
// The index of the entry for the key (new entries are sniffed and decoded once), or -1 when the
// store is full, the key too long or its bytes cannot be kept.
int64_t img_store_add(ImageStore& s, const uint8_t* url, uint64_t url_len, const uint8_t* data, uint64_t len);
int64_t img_store_find(const ImageStore& s, const uint8_t* url, uint64_t url_len);
uint32_t same_url(const ImageStore& s, uint64_t i, const uint8_t* url, uint64_t url_len);
// The entry's decoded image, or null while it has none.
Image* img_at(ImageStore& s, int64_t i);
// Where a box finds the entry's image: the decoded one, or for a waiting entry the record its
// decode fills in place (not ok until then), so that a repaint shows it without a relayout.
Image* img_slot(ImageStore& s, int64_t i);
// img_at with the pixels drawn: an SVG entry not yet drawn is drawn at its own size first; null
// when that fails.
Image* img_raster(ImageStore& s, int64_t i);
// The entry of an SVG image of a live store that keeps its document, with that store; -1 for
// any other image.
int64_t svg_entry(const Image* image, ImageStore** store);
// The SVG image drawn at w x h pixels (kept until another size is asked for); null when the
// image is no SVG entry or cannot be drawn.
const Image* svg_at_size(const Image* image, uint64_t w, uint64_t h);
uint64_t img_width(const ImageStore& s, int64_t i);
uint64_t img_height(const ImageStore& s, int64_t i);
uint64_t img_store_count(const ImageStore& s);
uint64_t img_store_decoded(const ImageStore& s);
uint64_t img_store_waiting(const ImageStore& s);
// Decodes the waiting entries whose boxes reach into the page band [top, bottom) (CSS pixels),
// each at the size it is drawn, and decodes again a decoded entry drawn larger now than its
// raster (while that is below the file's own size). With any_one set and nothing in the band
// to do, decodes the first waiting entry instead, while the budget allows. Rasters past the
// budget are let go, farthest from the band first. Answers how many entries it decoded.
uint64_t img_nachholen(ImageStore& s, double top, double bottom, bool any_one);
// The width and height (image pixels) of a raster for an image of nat_w x nat_h drawn over
// want_w x want_h device pixels: the file's size, or a box-filtered smaller one keeping at
// least the drawn size (0 wants mean the file's size).
void ziel_groesse(uint64_t nat_w, uint64_t nat_h, double want_w, double want_h, uint64_t& w, uint64_t& h);
// Width and height from the header of a PNG, JPEG or WebP file; false for other files.
bool kopf_groesse(const uint8_t* data, uint64_t len, uint64_t& w, uint64_t& h);
void img_store_reset(ImageStore& s);
void img_store_free(ImageStore& s);
// Starts a page load: empties the store (so neither images nor failed fetches of an earlier page
// carry over) and takes the page's address as the base of relative image addresses.
void img_store_seite(ImageStore& s, const uint8_t* base, uint64_t base_len);
// The absolute address of an image reference of the page, written to out; false when it cannot
// be resolved (no resolver installed and the text is not absolute, or the resolver refuses).
bool img_resolve(const ImageStore& s, const uint8_t* href, uint64_t href_len, Buf& out);

// ---- data: URLs

uint32_t data_url_bytes(const uint8_t* url, uint64_t len, Buf& out);
int32_t hexv(uint8_t c);
int32_t b64v(uint8_t c);

// ---- The attacher's breath

void img_scheibe_budget(uint64_t us);
void img_zwischen_fn(void (*hook)());
void img_null();
uint64_t img_rufe();
void img_atem_vielleicht();
uint64_t now_us_img();
void ruf_img(void (*hook)());
// The longest stretch between two breath checks since the last reset, in microseconds.
uint64_t img_laengste();

// ---- Hooks

// Installs the image module in the page driver's and the painter's slots (image walks, slice
// budget, pixel view, colour emoji decoder). The shell calls it at start-up.
void img_haken_einsetzen();

// ---- Attaching images to the document

void attach_images(Box* root, ImageStore& s, const Names& names, uint64_t* counter);
void collect_pending(Box* root, ImageStore& s, const Names& names, double lazy_limit);
uint64_t pending_count(const ImageStore& s);
const uint8_t* pending_at(const ImageStore& s, uint64_t i, uint64_t* out_len);
uint32_t pending_has(const ImageStore& s, const uint8_t* url, uint64_t len);
// Lists a source as pending (an absolute address, as the walks list them); nothing when the list
// is full or already holds it.
void pending_add(ImageStore& s, const uint8_t* url, uint64_t len);
uint32_t is_lazy(const Elem* e, uint32_t id_loading);
uint32_t attr_text(const Elem* e, uint32_t name, Buf& out);
void chain_into(const Chain* c, Buf& out);
double dec_of(const uint8_t* p, uint64_t n);
uint64_t inline_svg_count();

// Inline svg markup and its store keys.
void svg_ser_voll(const Node* n, const Names& names, Buf& out, uint32_t depth, uint32_t color, uint32_t id_color,
                  uint32_t fill_kind, uint32_t fill, uint32_t id_fill);
void svg_ser(const Node* n, const Names& names, Buf& out, uint32_t depth);
void svg_ser_farbe(const Node* n, const Names& names, Buf& out, uint32_t depth, uint32_t color, uint32_t id_color);
void xml_name(const Names& names, uint32_t id, Buf& out);
void push_utf8(Buf& out, uint32_t cp);
void xml_escape(const Chain* c, Buf& out, uint32_t attribute_mode);
void push_hex2(Buf& out, uint8_t v);
void svg_key_inhalt(const Buf& markup, Buf& key);
void svg_key(uint64_t n, Buf& key);

// Slots filled by the canvas registry when it exists: the size of an element's canvas (false
// when it has none) and its canvas as an Image (null when none).
extern bool (*cvreg_size_of)(const Elem* e, uint64_t* w, uint64_t* h);
extern Image* (*cvreg_image_of)(const Elem* e);
// Brings a canvas's image up to date with its pixels before it is painted; any other image is
// left alone.
extern void (*cvreg_sync)(const Image* image);

}  // namespace images
